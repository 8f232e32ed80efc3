#include "dialogs/QueryForm.h"

#include "common/CodePage.h"
#include "common/ServiceSlot.h"
#include "dialogs/ModalRun.h"
#include "platform/qt/Headless.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <utility>

namespace qv {

namespace {

TServiceSlot<TQueryResponder>& ResponderSlot() {
    static TServiceSlot<TQueryResponder> slot;
    return slot;
}

TQueryResponder& Responder() {
    return ResponderSlot().Get();
}

QString ShownText(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '|') {
            plain += '\n';
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            plain += text[i];
        }
    }
    return QString::fromStdString(Cp1252ToUtf8(plain));
}

} // namespace

void SetQueryResponder(TQueryResponder responder) {
    Responder() = std::move(responder);
}

TQueryResponder* InstallQueryResponder(TQueryResponder* responder) {
    return ResponderSlot().Install(responder);
}

int ShowQueryForm(QWidget* parent, const TQueryRequest& request) {
    if (Responder())
        return Responder()(request);
    const QString text = ShownText(request.Text);
    if (HeadlessPlatform()) {
        std::fprintf(stderr, "%s: %s\n", Cp1252ToUtf8(request.Title).c_str(),
                     text.toUtf8().constData());
        return 0;
    }
    QDialog box(parent);
    box.setWindowTitle(QString::fromStdString(Cp1252ToUtf8(request.Title)));
    if (request.Font)
        box.setFont(*request.Font);
    auto* layout = new QVBoxLayout(&box);
    auto* row = new QHBoxLayout;
    if (!request.Picture.isNull()) {
        auto* picture = new QLabel(&box);
        picture->setPixmap(QPixmap::fromImage(request.Picture));
        row->addWidget(picture, 0, Qt::AlignTop);
    }
    auto* label = new QLabel(text, &box);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    layout->addLayout(row);
    QLineEdit* entry = nullptr;
    if (request.Entry) {
        auto* entryRow = new QHBoxLayout;
        if (!request.EntryPrompt.empty())
            entryRow->addWidget(
                new QLabel(QString::fromStdString(Cp1252ToUtf8(request.EntryPrompt)), &box));
        entry = new QLineEdit(QString::fromStdString(Cp1252ToUtf8(*request.Entry)), &box);
        if (request.SecretEntry)
            entry->setEchoMode(QLineEdit::Password);
        entryRow->addWidget(entry, 1);
        layout->addLayout(entryRow);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (size_t i = 0; i < request.Buttons.size(); ++i) {
        auto* button =
            new QPushButton(QString::fromStdString(Cp1252ToUtf8(request.Buttons[i])), &box);
        const int answer = static_cast<int>(i) + 1;
        QObject::connect(button, &QPushButton::clicked, &box, [&box, answer] { box.done(answer); });
        if (i == 0) {
            button->setDefault(true);
            if (entry && request.SecretEntry) {
                button->setEnabled(!entry->text().isEmpty());
                QObject::connect(
                    entry, &QLineEdit::textChanged, button,
                    [button](const QString& typed) { button->setEnabled(!typed.isEmpty()); });
            }
        }
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    if (entry)
        entry->setFocus();
    const int result = RunModal(box);
    if (entry)
        *request.Entry = Utf8ToCp1252(entry->text().toStdString());
    return result > 0 ? result : 0;
}

} // namespace qv
