// Kept for the media player page object to build on; until then only tests use it.
// TMediaPlayer: the control that holds one media device for the media
// player page object. It shows nothing itself (the object draws its
// buttons and slider); it opens, plays, pauses and stops its file, tells
// the object through Notify when a command it asked to be told about ends,
// and keeps the set of buttons that make sense at each moment.
#pragma once

#include "media/MciInterpreter.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace qv {

// A media device failed, or none is open: the text says which.
class EMCIDeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TMPBtn : unsigned {
    kBtnPlay = 1,
    kBtnPause = 2,
    kBtnStop = 4,
};

// The device's mode as the control reports it.
enum TMPModes : int {
    mpNotReady = 0,
    mpStopped = 1,
    mpPlaying = 2,
    mpRecording = 3,
    mpSeeking = 4,
    mpPaused = 5,
    mpOpen = 6,
};

enum TMPNotifyValues : int {
    nvSuccessful = 0,
    nvSuperseded = 1,
    nvAborted = 2,
    nvFailure = 3,
};

class TMediaPlayer : public QWidget {
    Q_OBJECT

public:
    TMediaPlayer(IMediaBackend& backend, QWidget* parent = nullptr);
    ~TMediaPlayer() override;

    // Properties.
    std::string FileName;
    TMediaSource Source;    // what FileName stands for; its Name is FileName when empty
    std::string DeviceType; // empty: chosen by the file
    bool Shareable = false;
    bool AutoOpen = false;
    bool AutoRewind = true;
    // The next command is told about (Notify) and the next waits to its end.
    bool NotifyNext = true;
    bool WaitNext = false;
    unsigned EnabledButtons = 0;
    int Error = 0; // the last command's error number
    TMPNotifyValues NotifyValue = nvSuccessful;
    // Where play starts and ends (milliseconds) for the next Play.
    std::optional<uint32_t> StartPos;
    std::optional<uint32_t> EndPos;

    bool IsOpen() const { return DeviceId != 0; }
    uint16_t DeviceID() const { return DeviceId; }
    bool HasVideo() const { return Video; }
    // The picture's natural rectangle (zero without video).
    QRect NaturalRect() const;

    void Open();
    void Close();
    void Play();
    void Stop();
    void Pause();
    void Rewind();
    void Back();
    void SetDisplay(QWidget* display);
    QWidget* Display() const { return DisplayWidget; }
    void SetDisplayRect(const QRect& rect);
    uint32_t Position();
    uint32_t Length();
    TMPModes Mode();

signals:
    // A command asked to be told about ended (NotifyValue says how).
    void Notify();

private:
    IMediaDevice& Device();
    void Check(int error);
    TMciNotifyFn NoticeFn();
    void Noticed(int flags);

    IMediaBackend& Backend;
    TMciInterpreter Mci;
    uint16_t DeviceId = 0;
    bool Video = false;
    QPointer<QWidget> DisplayWidget;
    QRect DisplayArea;
};

} // namespace qv
