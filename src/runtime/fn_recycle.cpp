#include "runtime/fn_recycle.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

#include "runtime/scope.h"

namespace tovu::runtime {

namespace {

// Emptied values and control blocks kept per thread: a few are enough for
// the closures a loop makes and drops in turn. Plain thread-local words, so
// that reaching them costs no initialisation test; the first value kept
// registers the cleanup that frees them when the thread ends.
constexpr std::size_t kKept = 32;
// Room for a control block of the shared pointers made below (a counted
// deleter with an empty deleter and allocator is three words and the counts).
constexpr std::size_t kBlockBytes = 64;

thread_local FnValue* t_values[kKept];
thread_local std::size_t t_value_count = 0;
thread_local void* t_blocks[kKept];
thread_local std::size_t t_block_count = 0;
// 0: nothing kept yet; 1: the cleanup is registered; 2: the thread's
// storage is being torn down (values dropped then are freed at once).
thread_local unsigned char t_state = 0;

// Emptied records kept by their field count (a record's values lie in its
// own block, so only a block of the same count fits the next record), each
// chained to the next of its count through the room of its first value
// (or, with no values, a word of its own).
// Records are made in greater numbers than closures (a tree of them is
// dropped and remade), and one of more fields than kKeptFields is freed.
constexpr std::size_t kKeptStructs = 4096;
constexpr std::size_t kKeptFields = 32;
thread_local StructValue* t_struct_heads[kKeptFields + 1];
thread_local std::size_t t_struct_count = 0;

std::size_t struct_bytes(std::uint32_t count) noexcept {
    // A record of no fields keeps room for the link of its chain.
    return sizeof(StructValue) + (count ? count : 1) * sizeof(Value);
}

StructValue*& struct_link(StructValue* p) noexcept {
    static_assert(sizeof(StructValue*) <= sizeof(Value));
    return *reinterpret_cast<StructValue**>(p->values());
}

void keep_struct(StructValue* p) noexcept {
    struct_link(p) = t_struct_heads[p->count];
    t_struct_heads[p->count] = p;
    ++t_struct_count;
}

StructValue* take_struct(std::uint32_t count) noexcept {
    StructValue* p = t_struct_heads[count];
    t_struct_heads[count] = struct_link(p);
    --t_struct_count;
    return p;
}

void free_struct(StructValue* p) noexcept {
    p->~StructValue();
    ::operator delete(static_cast<void*>(p));
}

struct PoolCleanup {
    ~PoolCleanup() {
        t_state = 2;
        while (t_value_count) delete t_values[--t_value_count];
        while (t_block_count) ::operator delete(t_blocks[--t_block_count]);
        for (std::uint32_t n = 0; n <= kKeptFields; ++n)
            while (t_struct_heads[n]) free_struct(take_struct(n));
    }
};

// Whether this thread may keep one more emptied value or block.
bool may_keep() {
    if (t_state == 1) [[likely]] return true;
    if (t_state == 2) return false;
    thread_local PoolCleanup cleanup;
    t_state = 1;
    return true;
}

// Drops what the value holds, then keeps the emptied value. Dropping may
// release further function values (a closure capturing another), which come
// back through here first. The body and layout stay: they belong to the
// program, and the next closure made from the same expression keeps them
// and its parameter names as they are.
struct RecycleFn {
    void operator()(FnValue* p) const noexcept {
        p->capture_values.clear();
        if (p->captures && p->captures.use_count() == 1) const_cast<Scope&>(*p->captures) = Scope();
        else p->captures.reset();
        if (t_value_count < kKept && may_keep()) {
            t_values[t_value_count++] = p;
            return;
        }
        delete p;
    }
};

template <class T>
struct BlockAlloc {
    using value_type = T;
    BlockAlloc() = default;
    template <class U>
    BlockAlloc(const BlockAlloc<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (sizeof(T) * n <= kBlockBytes && t_block_count) return static_cast<T*>(t_blocks[--t_block_count]);
        return static_cast<T*>(::operator new(sizeof(T) * n <= kBlockBytes ? kBlockBytes : sizeof(T) * n));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (sizeof(T) * n <= kBlockBytes && t_block_count < kKept && may_keep()) {
            t_blocks[t_block_count++] = p;
            return;
        }
        ::operator delete(p);
    }
    template <class U>
    bool operator==(const BlockAlloc<U>&) const noexcept { return true; }
};

}  // namespace

StructRef recycled_struct_value(const FormNames* names) {
    const auto count = static_cast<std::uint32_t>(names->fields.size());
    StructValue* p = nullptr;
    if (count <= kKeptFields && t_struct_heads[count]) {
        p = take_struct(count);
    } else {
        p = new (::operator new(struct_bytes(count))) StructValue();
        p->count = count;
    }
    // The values are unit: a kept record's were dropped, and the link
    // over its first one leaves no value there to drop.
    Value* values = p->values();
    for (std::uint32_t i = 0; i < count; ++i) new (&values[i]) Value();
    p->holders = 1;
    p->names = names;
    return StructRef::adopt(p);
}

void struct_value_release(StructValue* p) noexcept {
    // The field values are dropped as dropping a plain record would drop
    // them (a value holding further records defers them as usual); the
    // block itself stays for the next record of as many fields.
    Value* values = p->values();
    for (std::uint32_t i = 0; i < p->count; ++i) std::destroy_at(&values[i]);
    if (p->count <= kKeptFields && t_struct_count < kKeptStructs && may_keep()) {
        keep_struct(p);
        return;
    }
    free_struct(p);
}

std::shared_ptr<FnValue> recycled_fn_value() {
    FnValue* v = t_value_count ? t_values[--t_value_count] : new FnValue();
    return std::shared_ptr<FnValue>(v, RecycleFn{}, BlockAlloc<FnValue>{});
}

}  // namespace tovu::runtime
