// Small pieces every xcb user here needs: replies freed on leaving scope,
// and a 32-bit client message built from its values.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <xcb/xcb.h>

namespace qv {

// A reply freed when it goes out of scope.
template <class T> struct TXcbReply {
    T* P;
    explicit TXcbReply(T* p) : P(p) {}
    ~TXcbReply() { std::free(P); }
    TXcbReply(const TXcbReply&) = delete;
    TXcbReply& operator=(const TXcbReply&) = delete;
    T* operator->() const { return P; }
    explicit operator bool() const { return P != nullptr; }
};

inline xcb_client_message_event_t ClientMessageEvent(xcb_window_t window, xcb_atom_t type,
                                                     std::initializer_list<uint32_t> data) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    int i = 0;
    for (const uint32_t value : data)
        if (i < 5)
            event.data.data32[i++] = value;
    return event;
}

} // namespace qv
