#pragma once

// How the forms size themselves: a window that keeps to the screen it opens on, and a scrolling
// pane that scrolls only up and down.

#include <QScrollArea>
#include <QSize>

class QWidget;

namespace tessavo {

/// Sizes and places the top-level `window` on its screen as it is shown. On the first showing
/// (`first`) it takes `preferred` (an invalid size: its size hint), then on every showing its size
/// is kept within the screen's available area, with room for the window system's frame, and
/// never below its minimum size; the frame is moved into that area. A first showing is centred
/// on the parent window, or on the screen when there is none.
void FitToScreen(QWidget& window, bool first, QSize preferred = QSize());

/// A scroll area for a column of controls: it scrolls vertically only, is at least as wide as
/// its content needs, and asks for the content's whole height, which FitToScreen then bounds.
/// It follows the content's size as its captions change.
class VerticalScrollArea : public QScrollArea {
public:
    explicit VerticalScrollArea(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// What the frame and the vertical scroll bar add to the content's width.
    int ExtraWidth() const;
};

}  // namespace tessavo
