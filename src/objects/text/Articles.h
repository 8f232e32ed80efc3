// Articles and linked articles.
#pragma once

#include "objects/QuarvelObj.h"

class QPlainTextEdit;

namespace qv {

class TBaseArticle : public TQuarvelObj {
    Q_OBJECT

public:
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }
    using TQuarvelObj::TQuarvelObj;
    std::string TextFile;
    bool WordWrap = true, ScrollBars = true, AllowCopy = false, OverrideFont = false;
    void Reload();

protected:
    void Loaded() override;
    bool PaintsShape() const override { return false; }
    void resizeEvent(QResizeEvent* event) override;
    QPlainTextEdit* View = nullptr;
};

class TQuarvelArticle : public TBaseArticle {
    Q_OBJECT

public:
    TQuarvelArticle(TObjectContext* context, QWidget* parent)
        : TBaseArticle(kObjTypeArticle, context, parent) {}
};

class TQuarvelLinkedArticle : public TBaseArticle {
    Q_OBJECT

public:
    TQuarvelLinkedArticle(TObjectContext* context, QWidget* parent)
        : TBaseArticle(kObjTypeLinkedArticle, context, parent) {}
    static const TPropertyTable& ClassProperties();
    const TPropertyTable& Properties() const override { return ClassProperties(); }

protected:
};

} // namespace qv
