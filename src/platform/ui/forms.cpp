#include "platform/ui/forms.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace qv {

QPushButton* button(const QString& objectName, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    return b;
}

QPushButton* pictureButton(const QString& objectName, const QString& caption,
                           const QString& pictureFile, QWidget* parent) {
    QPushButton* b = button(objectName, caption, parent);
    QPixmap pic(pictureFile);
    if (!pic.isNull()) {
        b->setIcon(QIcon(pic));
        b->setIconSize(pic.size().boundedTo(QSize(48, 48)));
    }
    return b;
}

QLabel* label(const QString& objectName, const QString& caption, QWidget* parent) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(objectName);
    return l;
}

QHBoxLayout* buttonRow(const QList<QAbstractButton*>& buttons, Qt::Alignment align) {
    auto* row = new QHBoxLayout;
    if (align & (Qt::AlignRight | Qt::AlignHCenter)) row->addStretch();
    for (QAbstractButton* b : buttons) row->addWidget(b);
    if (align & (Qt::AlignLeft | Qt::AlignHCenter)) row->addStretch();
    return row;
}

FormRows::FormRows(QWidget* parent) : layout_(new QFormLayout(parent)) {
    layout_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout_->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void FormRows::addRow(const QString& caption, QWidget* control) {
    auto* l = new QLabel(caption);
    if (!control->objectName().isEmpty())
        l->setObjectName(QStringLiteral("lbl") + control->objectName().mid(3));
    l->setBuddy(control);
    layout_->addRow(l, control);
}

void FormRows::addRow(const QString& caption, QLayout* controls) { layout_->addRow(caption, controls); }

void FormRows::addWide(QWidget* w) { layout_->addRow(w); }

QTabWidget* pageFrame(const QString& objectName, const QStringList& captions, QWidget* parent) {
    auto* f = new QTabWidget(parent);
    f->setObjectName(objectName);
    int n = 0;
    for (const QString& c : captions) {
        auto* p = new QWidget;
        p->setObjectName(QStringLiteral("Page%1").arg(++n));
        f->addTab(p, c);
    }
    return f;
}

QWidget* page(QTabWidget* frame, int number) { return frame->widget(number - 1); }

QTimer* timer(QObject* parent, int intervalMs, ErrorHandlers& errors, std::function<void()> tick,
              const QString& module) {
    auto* t = new QTimer(parent);
    t->setInterval(intervalMs);
    QObject::connect(t, &QTimer::timeout, t, [&errors, tick = std::move(tick), module] {
        runGuarded(errors, tick, module);
    });
    t->start();
    return t;
}

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

void Dialog::setDefaultButton(QPushButton* ok) {
    ok->setAutoDefault(true);
    ok->setDefault(true);
}

void Dialog::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        if (cancel_ && cancel_->isEnabled()) cancel_->click();
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace qv
