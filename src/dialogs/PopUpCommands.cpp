#include "dialogs/PopUpCommands.h"

#include "dialogs/PopUpBalloon.h"
#include "dialogs/PopUpHost.h"
#include "dialogs/PopUpImage.h"
#include "dialogs/PopUpMenu.h"
#include "dialogs/PopUpStickyNote.h"
#include "imaging/PictureCache.h"
#include "imaging/qt/QVImageView.h"
#include "objects/commands/CommandValues.h"
#include "platform/qt/AnsiText.h"
#include "script/ActionEval.h"
#include "script/CommandIds.h"
#include "script/Vars.h"

#include <QCursor>
#include <QPointer>
#include <algorithm>
#include <memory>

namespace qv {

namespace {

// "|" in a popup's text breaks the line.
QString PopupText(std::string_view text) {
    return FromAnsi(text).replace(QLatin1Char('|'), QLatin1Char('\n'));
}

// A coordinate parameter; one the script leaves out reads as -1.
int Coordinate(const TActionEval& run, int index) {
    return index <= run.ParamCount() ? WholeParam(run.Param(index)) : -1;
}

// A popup's top-left corner for (x, y) in the page area; -1 centres it
// there.
QPoint InPageArea(int x, int y, const QSize& size, const QRect& page) {
    return {x == -1 ? page.left() + (page.width() - size.width()) / 2 : page.left() + x,
            y == -1 ? page.top() + (page.height() - size.height()) / 2 : page.top() + y};
}

class TPopUpCommands {
public:
    explicit TPopUpCommands(IPopUpHost& host) : Host(host) {}

    void Balloon(TActionEval& run) {
        if (BalloonForm)
            return;
        auto* form = new TPopUpBalloonForm(Host.Owner());
        Prepare(*form, run.ParamCount() >= 4 ? run.Param(4) : std::string_view());
        TQuarvelBalloon& balloon = *form->TextBalloon;
        balloon.Text = PopupText(run.Param(1));
        const QSize text = TPopUpBalloonForm::TextSize(form->font(), balloon.Text);
        const QSize client(std::max(25, text.width() + 2 * balloon.XOffset),
                           text.height() + 2 * balloon.YOffset + balloon.StemSize);
        const QPoint cursor = QCursor::pos();
        const QRect page = Host.PageArea();
        const int x = Coordinate(run, 2), y = Coordinate(run, 3);
        const QPoint tip(x == -1 ? cursor.x() : page.left() + x,
                         y == -1 ? cursor.y() : page.top() + y);
        const TBalloonPlace place = PlaceBalloon(tip, client, TPopUpPalette::ScreenAt(tip));
        balloon.StemPos = place.Stem;
        balloon.StemOffset = place.StemOffset;
        form->resize(client);
        Show(BalloonForm, form, place.TopLeft);
    }

    void StickyNote(TActionEval& run) {
        if (NoteForm)
            return;
        auto* form = new TPopUpStickyNoteForm(Host.Owner());
        Prepare(*form, run.Param(4));
        TQuarvelStickyNote& note = *form->StickyNote;
        note.Text = PopupText(run.Param(3));
        const QRect page = Host.PageArea();
        const QRect screen = TPopUpPalette::ScreenAt(page.topLeft());
        const QSize size = form->NoteSize(note.Text, screen.width());
        form->resize(size);
        const QPoint at =
            InPageArea(WholeParam(run.Param(1)), WholeParam(run.Param(2)), size, page);
        Show(NoteForm, form, TPopUpPalette::KeptInside(QRect(at, size), screen));
    }

    void PopUpImage(TActionEval& run) {
        if (ImageForm)
            return;
        const std::string& file = run.Param(3);
        const TPictureProbe probe = PictureCache().ProbePicture(file);
        if (!probe.Found) {
            run.ReportActionError(kErrNoSuchFile, file);
            return;
        }
        auto* form = new TPopUpImageForm(Host.Owner(), Host);
        Prepare(*form, run.Param(4));
        form->FileName = file;
        form->EffectName = FromAnsi(run.Param(5)).trimmed();
        form->EffectParam = FromAnsi(run.Param(6));
        QSize size(probe.Width, probe.Height);
        // A record that keeps no size: the picture itself tells it.
        if (size.isEmpty()) {
            TObjectPicture picture;
            picture.Get(file);
            size = picture.Size().expandedTo(QSize(1, 1));
        }
        form->resize(size);
        const QRect page = Host.PageArea();
        Show(ImageForm, form,
             InPageArea(WholeParam(run.Param(1)), WholeParam(run.Param(2)), size, page));
    }

    // The chosen item's number (0 for none) and the number of items. A menu
    // asked for from within an open one closes that one, choosing nothing.
    std::pair<int, int> Menu(TActionEval& run) {
        const QStringList items = FromAnsi(run.Param(3)).split(QLatin1Char('|'));
        if (MenuForm) {
            MenuForm->SetModalResult(TPopUpPalette::kDismissed);
            return {0, int(items.size())};
        }
        auto* form = new TPopUpMenuForm(Host.Owner(), items);
        Prepare(*form, {});
        const QRect page = Host.PageArea();
        const QSize size = form->MenuSize(TPopUpPalette::WorkAreaAt(page.topLeft()).height());
        form->resize(size);
        // -1 centres over the window's client area rather than the page's.
        const QWidget* owner = Host.Owner();
        const QRect client(owner->mapToGlobal(QPoint(0, 0)), owner->size());
        const int x = WholeParam(run.Param(1)), y = WholeParam(run.Param(2));
        const QPoint inPage = InPageArea(x, y, size, page);
        const QPoint centred = InPageArea(-1, -1, size, client);
        QPointer<TPopUpMenuForm> alive(form);
        Show(MenuForm, form,
             {x == -1 ? centred.x() : inPage.x(), y == -1 ? centred.y() : inPage.y()}, false);
        const int chosen = alive ? alive->Chosen() : 0;
        delete alive.data();
        return {chosen, int(items.size())};
    }

private:
    // What every popup takes from the window: the dialog font, the
    // pointer, the mouse-exit flag and the hold on the idle handling.
    void Prepare(TPopUpPalette& form, std::string_view displayTime) {
        form.setFont(Host.DialogFont());
        form.MouseExit = Host.MouseExit();
        form.Cursor = Host.AppCursor();
        form.DisplayTime = std::max(0, WholeParam(displayTime));
        QObject::connect(&form, &TPopUpPalette::opened, &form,
                         [this] { Host.SetIdleHandling(false); });
        QObject::connect(&form, &TPopUpPalette::closed, &form,
                         [this] { Host.SetIdleHandling(true); });
    }

    // Shows the popup as the one of its kind and frees it once it has gone.
    // Shows the popup as the one of its kind; frees it once it has gone
    // unless the caller still reads it.
    template <class TForm>
    void Show(QPointer<TForm>& slot, TForm* form, const QPoint& at, bool free = true) {
        slot = form;
        form->ShowPopup(at.x(), at.y());
        if (free)
            delete slot.data();
        slot = nullptr;
    }

    IPopUpHost& Host;
    QPointer<TPopUpBalloonForm> BalloonForm;
    QPointer<TPopUpStickyNoteForm> NoteForm;
    QPointer<TPopUpImageForm> ImageForm;
    QPointer<TPopUpMenuForm> MenuForm;
};

} // namespace

void RegisterPopUpCommands(TActionEngine& engine, IPopUpHost& host) {
    auto commands = std::make_shared<TPopUpCommands>(host);
    engine.SetHandler(kCmdBalloon, [commands](TActionEval& run) { commands->Balloon(run); });
    engine.SetHandler(kCmdStickyNote, [commands](TActionEval& run) { commands->StickyNote(run); });
    engine.SetHandler(kCmdPopUpImage, [commands](TActionEval& run) { commands->PopUpImage(run); });
    // Menu runs the chosen one of the lines after it and jumps over the rest.
    engine.SetHandler(kCmdMenu, [commands](TActionEval& run) {
        const auto [chosen, count] = commands->Menu(run);
        run.SteerMenu(count, chosen);
    });
    engine.SetHandler(kCmdMenuEx, [commands](TActionEval& run) {
        const int chosen = commands->Menu(run).first;
        run.Vars().SetVariable(run.Param(4), std::to_string(chosen));
    });
}

} // namespace qv
