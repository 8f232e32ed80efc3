// What text objects and articles do alike with their rich text: load it with
// the object's font and character set, apply a font override, fill the
// variable fields, and answer a click on a link.
#pragma once

#include "text/qt/RichTextDocument.h"

#include <QString>
#include <functional>
#include <string>

class QTextDocument;

namespace qv {

class TQuarvelObj;

// The loading options for `object`: its code page and the link colour.
TRichTextOptions ContentOptions(const TQuarvelObj& object);

// A text held by an object (8-bit, RTF or plain): RTF through the reader,
// plain text in the object's character set.
void LoadObjectText(QTextDocument& doc, const TQuarvelObj& object, const std::string& text);

// Every character takes `font`'s family and size; its style bits replace
// each character's own when `replaceStyle`, otherwise they are added.
void OverrideFont(QTextDocument& doc, const QFont& font, bool replaceStyle);

// Marks the variable fields and fills them with the variables' values.
void MakeObjectFields(QTextDocument& doc, const TQuarvelObj& object);
void FillObjectFields(QTextDocument& doc, const TQuarvelObj& object);

// The upper-cased names of the fields, each followed by a space: the text
// an object watches for variable changes.
std::string FieldWatchText(const QTextDocument& doc, const TQuarvelObj& object);

// A click on a link: "HyperlinkClickedText" takes the link's text; a target
// after ":" names a bookmark, which `jump` goes to when given (articles);
// any other target is an action text, run with event kind 12.
void LinkClicked(TQuarvelObj& object, const QString& text, const QString& target,
                 const std::function<void(const QString&)>& jump);

// Event kind of a hyperlink's action.
constexpr uint8_t kEventHyperlink = 12;

} // namespace qv
