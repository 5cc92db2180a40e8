#include "forms/FormLayout.h"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace tessavo {

namespace {

/// The border and title bar the window system puts around `window`. Before the window system
/// has framed it (some do so only after the first showing) they are not known: then room is
/// left for a title bar.
QMargins FrameOf(const QWidget& window) {
    QMargins frame;
    if (const QWindow* handle = window.windowHandle()) {
        frame = handle->frameMargins();
    }
    if (frame.isNull()) {
        frame.setTop(window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    }
    return frame;
}

}  // namespace

void FitToScreen(QWidget& window, bool first, QSize preferred) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    // The minimum size of the layout as the captions stand now, not as they stood when the
    // layout was last activated.
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameOf(window);
    QSize size = first ? (preferred.isValid() ? preferred : window.sizeHint()) : window.size();
    size = size.boundedTo(available.size().shrunkBy(frame))
               .boundedTo(window.maximumSize())
               .expandedTo(window.minimumSizeHint())
               .expandedTo(window.minimumSize());
    window.resize(size);

    QRect outer(window.pos(), size.grownBy(frame));
    if (first) {
        const QWidget* parent = window.parentWidget();
        outer.moveCenter(parent != nullptr ? parent->window()->frameGeometry().center()
                                           : available.center());
    }
    // Into the available area; a window larger than it keeps its top-left corner visible.
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    window.move(outer.topLeft());
}

VerticalScrollArea::VerticalScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

int VerticalScrollArea::ExtraWidth() const {
    return 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

QSize VerticalScrollArea::sizeHint() const {
    if (widget() == nullptr) {
        return QScrollArea::sizeHint();
    }
    const QSize content = widget()->sizeHint();
    return {content.width() + ExtraWidth(), content.height() + 2 * frameWidth()};
}

QSize VerticalScrollArea::minimumSizeHint() const {
    if (widget() == nullptr) {
        return QScrollArea::minimumSizeHint();
    }
    // A few lines of the content stay in view however small the window is made.
    return {widget()->minimumSizeHint().width() + ExtraWidth(),
            std::max(QScrollArea::minimumSizeHint().height(), 6 * fontMetrics().height())};
}

bool VerticalScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The content's layout has changed (a caption grew, say): the area's hints follow it.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace tessavo
