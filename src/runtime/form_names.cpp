// The names records share (FormNames), one per distinct form name and
// field list for the program's life, and the search of a record's field by
// name that every reader falls back to.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/value.h"

namespace tovu::runtime {

namespace {

// A name in a key: its byte count first, so that names of any bytes (a
// record the runtime makes may be named by any text) part where they end.
void append_name(std::string& key, std::string_view name) {
    const std::size_t n = name.size();
    key.append(reinterpret_cast<const char*>(&n), sizeof n).append(name);
}

// The key of a name list: the form's name and each field's in order, so
// that two lists have one key only when they are the same.
template <class Fields, class NameOf>
void key_of(std::string& key, std::string_view name, const Fields& fields, NameOf name_of) {
    key.clear();
    append_name(key, name);
    for (const auto& f : fields) append_name(key, name_of(f));
}

struct Table {
    std::mutex lock;
    // Never emptied: records of every thread point at the names, and a
    // value may outlive the program run that made it (a kept result).
    std::unordered_map<std::string, const FormNames*> by_key;
};

Table& table() {
    static Table* t = new Table();  // outlives every thread's records
    return *t;
}

// The names of `fields` (each named by `name_of`) under `name`.
template <class Fields, class NameOf>
const FormNames* interned(std::string_view name, const Fields& fields, NameOf name_of) {
    // The names found last on this thread: a loop that makes records of one
    // form (the common case) takes no lock.
    thread_local std::string key, last_key;
    thread_local const FormNames* last = nullptr;
    key_of(key, name, fields, name_of);
    if (last && key == last_key) return last;
    Table& t = table();
    const FormNames* found = nullptr;
    {
        const std::lock_guard<std::mutex> held(t.lock);
        auto it = t.by_key.find(key);
        if (it == t.by_key.end()) {
            auto* made = new FormNames{std::string(name), {}};
            made->fields.reserve(fields.size());
            for (const auto& f : fields) made->fields.emplace_back(name_of(f));
            it = t.by_key.emplace(key, made).first;
        }
        found = it->second;
    }
    last_key = key;
    last = found;
    return found;
}

}  // namespace

const FormNames* form_names(std::string_view name, const std::vector<std::string>& fields) {
    return interned(name, fields, [](const std::string& f) -> std::string_view { return f; });
}

const FormNames* form_names_of(std::string_view name, const std::vector<std::pair<std::string, Value>>& fields) {
    return interned(name, fields, [](const std::pair<std::string, Value>& f) -> std::string_view { return f.first; });
}

const Value* StructValue::find(std::string_view field) const noexcept {
    const std::vector<std::string>& fields = names->fields;
    for (std::uint32_t i = 0; i < count; ++i)
        if (fields[i] == field) return &values()[i];
    return nullptr;
}

}  // namespace tovu::runtime
