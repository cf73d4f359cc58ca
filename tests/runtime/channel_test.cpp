// Channels and transferable values below the built-ins: queue order, closes
// from either side, end counting, secure wiping, waiters and blocked waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/channel.h"
#include "runtime/poison_mutex.h"

namespace tovu::runtime {
namespace {

using RS = Channel::RecvStatus;
using SS = Channel::SendStatus;

TransferValue text(const char* s) { return TransferValue::str(s); }

// The false second argument makes the receive answer at once instead of waiting, so a test that
// expects a value here must have queued it beforehand.
RS try_recv(Channel& c, TransferValue& out) { return c.recv(out, false, std::nullopt, nullptr); }

TEST(Channel, CapacityOneAnswersFullUntilTaken) {
    Channel c(1, false);
    EXPECT_EQ(c.send(text("a"), false, nullptr), SS::sent);
    // A refused send must leave the queue alone: "a" is still the next value out, and the final
    // length of 1 counts "c" without "b".
    EXPECT_EQ(c.send(text("b"), false, nullptr), SS::full);
    TransferValue v;
    EXPECT_EQ(try_recv(c, v), RS::value);
    EXPECT_EQ(v.text, "a");
    EXPECT_EQ(c.send(text("c"), false, nullptr), SS::sent);
    EXPECT_EQ(c.len(), 1u);
}

TEST(Channel, SendSideCloseDrainsInOrderThenClosed) {
    Channel c(8, false);
    for (const char* s : {"1", "2", "3"}) ASSERT_EQ(c.send(text(s), true, nullptr), SS::sent);
    EXPECT_TRUE(c.close(true));
    EXPECT_FALSE(c.close(true));
    EXPECT_EQ(c.send(text("4"), true, nullptr), SS::closed);
    TransferValue v;
    for (const char* s : {"1", "2", "3"}) {
        ASSERT_EQ(c.recv(v, true, std::nullopt, nullptr), RS::value);
        EXPECT_EQ(v.text, s);
    }
    // With the queue drained and no deadline given, this blocking receive has to answer closed by
    // itself; if it waited for another value the test would hang.
    EXPECT_EQ(c.recv(v, true, std::nullopt, nullptr), RS::closed);
    EXPECT_EQ(try_recv(c, v), RS::closed);
}

TEST(Channel, ReceiveSideCloseDiscardsQueue) {
    Channel c(4, false);
    c.send(text("x"), false, nullptr);
    // The argument names the side that closes. True, as in the test above, keeps queued values for
    // the receiver, while false drops them, so the length falls from 1 to 0.
    EXPECT_TRUE(c.close(false));
    EXPECT_EQ(c.len(), 0u);
    EXPECT_EQ(c.send(text("y"), false, nullptr), SS::closed);
    EXPECT_EQ(c.send(text("y"), true, nullptr), SS::closed);
}

TEST(Channel, DeadlineZeroTimesOutOnlyWhenEmpty) {
    Channel c(2, false);
    TransferValue v;
    // A deadline of zero milliseconds still allows a look at the queue: empty gives timeout here,
    // and the same deadline below returns the queued 5.
    EXPECT_EQ(c.recv(v, true, deadline_after_ms(0), nullptr), RS::timeout);
    c.send(TransferValue::num(5), false, nullptr);
    EXPECT_EQ(c.recv(v, true, deadline_after_ms(0), nullptr), RS::value);
    EXPECT_EQ(v.number, 5);
}

TEST(Channel, LastEndOfASideClosesIt) {
    auto ch = std::make_shared<Channel>(4, false);
    ChannelEnd tx(ch, ChannelEnd::Send);
    ChannelEnd rx(ch, ChannelEnd::Recv);
    {
        TransferValue carried;
        carried.kind = TransferValue::List;
        TransferValue end;
        end.kind = TransferValue::SendEnd;
        end.end = tx;
        carried.items.push_back(end);
        TransferValue copy = carried;  // deep copy counts one more sender
        // The four senders are tx, end.end, the element that push_back copied into carried, and
        // that element's copy inside copy. Leaving the block destroys the last three.
        EXPECT_EQ(ch->senders(), 4u);
    }
    EXPECT_EQ(ch->senders(), 1u);
    ch->send(text("kept"), false, nullptr);
    // Assigning an empty end drops the last counted sender, which closes the send side. The value
    // queued before that is still delivered, and closed comes after it.
    tx = ChannelEnd();
    TransferValue v;
    EXPECT_EQ(try_recv(*ch, v), RS::value);
    EXPECT_EQ(try_recv(*ch, v), RS::closed);
    rx = ChannelEnd();
    EXPECT_EQ(ch->receivers(), 0u);
}

TEST(TransferValue, WipeZeroesTextsAndKeepsShapeAndNames) {
    TransferValue rejected = text("secret");
    transfer_wipe(rejected);
    // The length stays 6 after the wipe, because the bytes are overwritten rather than the string
    // cleared.
    EXPECT_EQ(rejected.text, std::string(6, '\0'));

    TransferValue nested;
    nested.kind = TransferValue::Ok;
    nested.items.push_back(TransferValue::list({text("ab"), TransferValue::num(3)}));
    TransferValue st;
    st.kind = TransferValue::Struct;
    st.text = "Key";
    st.fields = {"hex"};
    st.items = {text("ff")};
    nested.items[0].items.push_back(st);
    transfer_wipe(nested);
    const TransferValue& l = nested.items[0];
    EXPECT_EQ(l.items[0].text, std::string(2, '\0'));
    EXPECT_EQ(l.items[1].number, 3);
    // For a struct, text holds its type name, so it survives the wipe along with the field names,
    // while the string item "ff" is zeroed.
    EXPECT_EQ(l.items[2].text, "Key");
    EXPECT_EQ(l.items[2].fields[0], "hex");
    EXPECT_EQ(l.items[2].items[0].text, std::string(2, '\0'));
}

TEST(Channel, BlockedReceiveSeesCancelFlag) {
    Channel c(1, false);
    std::atomic<bool> cancel{false};
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Storing the flag signals nothing on the channel, so the blocked receive has to notice
        // the change by looking at the flag again.
        cancel.store(true);
    });
    TransferValue v;
    EXPECT_EQ(c.recv(v, true, std::nullopt, &cancel), RS::cancelled);
    c.send(text("full"), false, nullptr);
    // The flag is still set and the queue is full, so this blocking send ends as cancelled without
    // the thread's help.
    EXPECT_EQ(c.send(text("more"), true, &cancel), SS::cancelled);
    t.join();
}

TEST(Channel, BlockedSendResumesWhenSpaceAppears) {
    Channel c(1, false);
    c.send(text("a"), false, nullptr);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        TransferValue v;
        c.recv(v, true, std::nullopt, nullptr);
    });
    // Either order of the threads passes: the send waits until "a" is taken, or finds the room
    // already there.
    EXPECT_EQ(c.send(text("b"), true, nullptr), SS::sent);
    t.join();
    TransferValue v;
    EXPECT_EQ(try_recv(c, v), RS::value);
    EXPECT_EQ(v.text, "b");
}

TEST(Channel, PushSignalsRegisteredWaiters) {
    auto c = std::make_shared<Channel>(2, false);
    auto w = std::make_shared<SelectWaiter>();
    // Registering before the thread starts means the push cannot come too early to be seen. A
    // signal sent before the wait begins must also count, or the wait would last the full hour.
    c->add_waiter(w);
    std::thread t([&] { c->send(text("go"), true, nullptr); });
    w->wait(std::chrono::hours(1));  // returns on the signal, not the timeout
    t.join();
    c->remove_waiter(w.get());
    EXPECT_EQ(c->len(), 1u);
}

TEST(Channel, DisplayTextShowsCapacityAndSecurity) {
    const struct {
        std::uint64_t cap;
        bool secure;
        const char* want;
    } cases[] = {{1, false, "<chan cap=1 secure=false>"}, {65536, true, "<chan cap=65536 secure=true>"}};
    for (const auto& c : cases) EXPECT_EQ(Channel(c.cap, c.secure).display_text(), c.want);
}

TEST(PoisonMutex, HolderThatThrowsMakesTheLockUnusable) {
    PoisonMutex m;
    EXPECT_TRUE(m.guard().usable());
    try {
        auto g = m.guard();
        throw std::runtime_error("failed while holding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(m.poisoned());
    // The guard g was destroyed while the exception unwound, which poisoned the mutex. A later
    // guard can still be requested, but it reports itself unusable.
    EXPECT_FALSE(m.guard().usable());
}

TEST(TransferValue, CopySharesNoStorage) {
    auto src = std::make_unique<TransferValue>(TransferValue::list({text("a"), TransferValue::boolean(true)}));
    TransferValue v;
    v.kind = TransferValue::Variant;
    v.text = "Shape";
    v.variant = "Empty";
    TransferValue copy_v = v;
    EXPECT_TRUE(copy_v.items.empty());
    TransferValue copy = *src;
    // Freeing the source before reading the copy would expose any storage the two still shared.
    src.reset();
    ASSERT_EQ(copy.items.size(), 2u);
    EXPECT_EQ(copy.items[0].text, "a");
    EXPECT_TRUE(copy.items[1].flag);
}

}  // namespace
}  // namespace tovu::runtime
