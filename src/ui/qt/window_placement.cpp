#include "ui/qt/window_placement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include "ui/form/fitted_position.h"

namespace varnel {

QPoint FittedPosition(const QPoint& designed, const QSize& frameSize, const QRect& available) {
    const ScreenPoint fitted =
        FittedPosition({designed.x(), designed.y()}, frameSize.width(), frameSize.height(),
                       {available.left(), available.top(), available.width(), available.height()});
    return {fitted.x, fitted.y};
}

void PlaceOnScreen(QWidget& window, const QPoint& designed) {
    window.adjustSize();
    // Before the window is shown the window manager has not framed it yet: the frame is
    // reckoned from the style's title bar and border.
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int titleBar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    const QSize frame = window.size() + QSize(2 * border, titleBar + 2 * border);
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QApplication::primaryScreen();
    if (screen == nullptr) {
        window.move(designed);
        return;
    }
    window.move(FittedPosition(designed, frame, screen->availableGeometry()));
}

}  // namespace varnel
