#include "platform/qt/XdndSource.h"

#include "platform/qt/XcbHelpers.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <poll.h>

namespace qv {

namespace {

constexpr uint32_t kOurVersion = 5;
// How long the target may take to answer a position, and to fetch the
// files and finish; a file manager's drop does not wait longer either.
constexpr int kStatusWaitMs = 3000;
constexpr int kFinishWaitMs = 5000;

class TConversation {
public:
    TConversation(const std::vector<std::string>& hostPaths, const std::function<void()>& idle)
        : Uris(FileUriList(hostPaths)), Idle(idle) {}
    ~TConversation() {
        if (C)
            xcb_disconnect(C);
    }

    TDropResult Run(uint32_t target, int x, int y) {
        int screenNumber = 0;
        C = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(C))
            return TDropResult::kNoDisplay;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(C));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem)
            return TDropResult::kNoDisplay;
        Root = it.data->root;
        Target = target;

        const uint32_t theirVersion = Property(Target, "XdndAware", XCB_ATOM_ATOM);
        if (theirVersion == 0)
            return TDropResult::kNotAware;
        Version = std::min(theirVersion, kOurVersion);
        // A window may have another one take the messages for it.
        if (const uint32_t proxy = Property(Target, "XdndProxy", XCB_ATOM_WINDOW);
            proxy && Property(proxy, "XdndProxy", XCB_ATOM_WINDOW) == proxy)
            SendTo = proxy;
        else
            SendTo = Target;

        TXcbReply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            C,
            xcb_translate_coordinates(C, Target, Root, static_cast<int16_t>(x),
                                      static_cast<int16_t>(y)),
            nullptr));
        if (!at)
            return TDropResult::kRefused;

        Source = xcb_generate_id(C);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(C, 0, Source, Root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        Time = ServerTime();
        xcb_set_selection_owner(C, Source, Atom("XdndSelection"), Time);

        Send("XdndEnter", {Source, Version << 24, Atom("text/uri-list"), 0, 0});
        Send("XdndPosition", {Source, 0,
                              (static_cast<uint32_t>(at->dst_x) << 16) |
                                  (static_cast<uint32_t>(at->dst_y) & 0xFFFF),
                              Time, Atom("XdndActionCopy")});
        if (!WaitUntil([this] { return GotStatus; }, kStatusWaitMs) || !Accepted) {
            Send("XdndLeave", {Source, 0, 0, 0, 0});
            xcb_flush(C);
            return TDropResult::kRefused;
        }
        Send("XdndDrop", {Source, 0, Time, 0, 0});
        // Before version 2 a target does not say when it is done.
        if (Version < 2)
            return TDropResult::kDropped;
        if (!WaitUntil([this] { return GotFinished; }, kFinishWaitMs) || !FinishedWell)
            return TDropResult::kRefused;
        return TDropResult::kDropped;
    }

private:
    std::string Uris;
    const std::function<void()>& Idle;
    xcb_connection_t* C = nullptr;
    xcb_window_t Root = 0, Target = 0, SendTo = 0, Source = 0;
    uint32_t Version = 0;
    xcb_timestamp_t Time = XCB_CURRENT_TIME;
    std::map<std::string, xcb_atom_t> Atoms;
    bool GotTime = false, GotStatus = false, Accepted = false;
    bool GotFinished = false, FinishedWell = false;

    xcb_atom_t Atom(const char* name) {
        if (auto it = Atoms.find(name); it != Atoms.end())
            return it->second;
        TXcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            C, xcb_intern_atom(C, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        Atoms[name] = atom;
        return atom;
    }

    // The first 32-bit value of a property; 0 when it is not there.
    uint32_t Property(xcb_window_t window, const char* name, xcb_atom_t type) {
        TXcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            C, xcb_get_property(C, 0, window, Atom(name), type, 0, 1), nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.P) < 4)
            return 0;
        return *static_cast<const uint32_t*>(xcb_get_property_value(reply.P));
    }

    // A real server time for the selection: the time of a change to our
    // own window's property.
    xcb_timestamp_t ServerTime() {
        xcb_change_property(C, XCB_PROP_MODE_APPEND, Source, Atom("_QV_DROP_TIME"), XCB_ATOM_STRING,
                            8, 0, nullptr);
        WaitUntil([this] { return GotTime; }, kStatusWaitMs);
        return Time;
    }

    void Send(const char* type, std::initializer_list<uint32_t> data) {
        const xcb_client_message_event_t event = ClientMessageEvent(Target, Atom(type), data);
        xcb_send_event(C, 0, SendTo, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(C);
    }

    // Serves a request for the dropped data (or for the list of its forms).
    void Answer(const xcb_selection_request_event_t& request) {
        xcb_selection_notify_event_t notify;
        std::memset(&notify, 0, sizeof notify);
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = XCB_NONE;
        // Old clients leave the property out and mean the target's name.
        const xcb_atom_t property = request.property ? request.property : request.target;
        const size_t limit = static_cast<size_t>(xcb_get_maximum_request_length(C)) * 4 - 64;
        if (request.selection == Atom("XdndSelection")) {
            if (request.target == Atom("text/uri-list") && Uris.size() <= limit) {
                xcb_change_property(C, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    request.target, 8, static_cast<uint32_t>(Uris.size()),
                                    Uris.data());
                notify.property = property;
            } else if (request.target == Atom("TARGETS")) {
                const xcb_atom_t forms[] = {Atom("TARGETS"), Atom("text/uri-list")};
                xcb_change_property(C, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    XCB_ATOM_ATOM, 32, 2, forms);
                notify.property = property;
            }
        }
        xcb_send_event(C, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(C);
    }

    void Handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (e.window == Source && !GotTime) {
                Time = e.time;
                GotTime = true;
            }
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
            if (e.format != 32 || e.data.data32[0] != Target)
                break;
            if (e.type == Atom("XdndStatus")) {
                GotStatus = true;
                Accepted = (e.data.data32[1] & 1) != 0;
            } else if (e.type == Atom("XdndFinished")) {
                GotFinished = true;
                FinishedWell = Version < 5 || (e.data.data32[1] & 1) != 0;
            }
            break;
        }
        case XCB_SELECTION_REQUEST:
            Answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            break;
        default:
            break;
        }
    }

    template <class F> bool WaitUntil(F done, int milliseconds) {
        xcb_flush(C);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(C)) {
                Handle(*event);
                std::free(event);
            }
            if (done())
                return true;
            if (xcb_connection_has_error(C) || std::chrono::steady_clock::now() >= deadline)
                return false;
            if (Idle) {
                Idle();
            } else {
                pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
                ::poll(&fd, 1, 10);
            }
        }
    }
};

} // namespace

std::string FileUriList(const std::vector<std::string>& hostPaths) {
    static const char* kHex = "0123456789ABCDEF";
    std::string list;
    for (const std::string& path : hostPaths) {
        list += "file://";
        for (const unsigned char c : path) {
            const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                               (c >= '0' && c <= '9') || std::strchr("-._~/", c) != nullptr;
            if (plain && c != 0) {
                list += static_cast<char>(c);
            } else {
                list += '%';
                list += kHex[c >> 4];
                list += kHex[c & 15];
            }
        }
        list += "\r\n";
    }
    return list;
}

TDropResult DropFilesOnWindow(uint32_t window, int x, int y,
                              const std::vector<std::string>& hostPaths,
                              const std::function<void()>& idle) {
    TConversation conversation(hostPaths, idle);
    return conversation.Run(window, x, y);
}

} // namespace qv
