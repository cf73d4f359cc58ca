// A counted reference to one end of a channel: while any send end lives the
// channel stays open for receivers, while any receive end lives senders may
// still deliver. Copying counts one more end; dropping the last one of a side
// closes that side.
#pragma once

#include <memory>
#include <string>

namespace tovu::runtime {

class Channel;

class ChannelEnd {
public:
    enum Side : unsigned char { None, Send, Recv };

    ChannelEnd() = default;
    ChannelEnd(std::shared_ptr<Channel> ch, Side side);  // counts the new end
    ChannelEnd(const ChannelEnd& o);
    ChannelEnd(ChannelEnd&& o) noexcept : ch_(std::move(o.ch_)), side_(o.side_) { o.side_ = None; }
    ChannelEnd& operator=(const ChannelEnd& o);
    ChannelEnd& operator=(ChannelEnd&& o) noexcept;
    ~ChannelEnd() { release(); }

    const std::shared_ptr<Channel>& channel() const { return ch_; }
    Side side() const { return side_; }
    explicit operator bool() const { return ch_ != nullptr; }

private:
    void release() noexcept;
    std::shared_ptr<Channel> ch_;
    Side side_ = None;
};

}  // namespace tovu::runtime
