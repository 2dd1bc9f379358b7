/*
 * Builds the disk-map window from the layout's control list and keeps it showing one DiskMapView.
 * The constructor creates one widget per DiskMapControls entry, records each in controls_ by its
 * id, and ends by calling SetView with the empty view, so the labels and the picture are filled
 * before the window is first shown. SetView stores the view, hands its cells to DiskMapPicture,
 * which repaints, and rewrites the text of every Label control from DiskMapText. Open places the
 * window beside its owner only while it is hidden, so a window the user has moved stays where it
 * is; it is raised in either case.
 */
#include "ui/qt/disk_map_window.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "ui/qt/window_look.h"

namespace varnel {

namespace {

// Colour carries separate red, green and blue channels; they go to QColor in that order, fully
// opaque.
QColor ToQColor(Colour colour) {
    return {colour.red, colour.green, colour.blue};
}

// FormRect is left, top, width, height, the order QRect's four-int constructor takes, so no right
// or bottom edge is computed.
QRect ToQRect(const FormRect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

// A square in the colour of a state.
QLabel* MakeSwatch(SectorState state, QWidget* parent) {
    auto* swatch = new QLabel(parent);
    // The swatch is filled through a style sheet, so the colour is passed as QColor::name(), a
    // #rrggbb string.
    swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #7b858f;")
                              .arg(ToQColor(ColourOf(state)).name()));
    return swatch;
}

}  // namespace

void DiskMapPicture::SetCells(std::vector<SectorState> cells) {
    cells_ = std::move(cells);
    update();
}

QColor DiskMapPicture::CellColour(std::size_t index) const {
    // With no cells every cell takes the empty colour, so an empty view draws a blank grid;
    // otherwise the index is checked by at().
    return ToQColor(cells_.empty() ? kDiskMapEmptyCell : ColourOf(cells_.at(index)));
}

void DiskMapPicture::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kDiskMapBackground));
    // The loop covers kDiskMapCells cells whatever the length of cells_; CellRect gives each
    // cell's place.
    for (std::size_t cell = 0; cell < kDiskMapCells; ++cell) {
        painter.fillRect(ToQRect(CellRect(cell)), CellColour(cell));
    }
    painter.setPen(QColor(0x9a, 0xa7, 0xb4));
    // The rectangle is shrunk by one pixel because a one-pixel pen outlining the full rect would
    // put its right and bottom edges outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

DiskMapWindow::DiskMapWindow(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DiskMap"));
    setWindowTitle(QString::fromUtf8(kDiskMapTitle));
    setFont(WindowFont());
    setFixedSize(kDiskMapClientWidth, kDiskMapClientHeight);
    // Opened during a copy, it leaves the keyboard with the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        QWidget* control = nullptr;
        switch (spec.kind) {
            case DiskMapControlKind::Picture:
                // picture_ is set here and used unchecked by SetView, so the layout must hold a
                // Picture entry.
                control = picture_ = new DiskMapPicture(this);
                break;
            case DiskMapControlKind::Swatch:
                control = MakeSwatch(spec.state, this);
                break;
            case DiskMapControlKind::Label:
            default:
                control = new QLabel(this);
                break;
        }
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(ToQRect(spec.rect));
        controls_[IndexOf(spec.id)] = control;
    }
    SetView(EmptyDiskMapView());
}

void DiskMapWindow::SetView(const DiskMapView& view) {
    view_ = view;
    picture_->SetCells(view.cells);
    for (const DiskMapControlSpec& spec : DiskMapControls()) {
        if (spec.kind == DiskMapControlKind::Label) {
            // Only labels are rewritten; swatches keep the colour set at construction, and the
            // cast relies on Label entries having been built as QLabel.
            static_cast<QLabel*>(Control(spec.id))
                ->setText(QString::fromStdString(DiskMapText(view, spec.id)));
        }
    }
}

void DiskMapWindow::Open(const QWidget& owner) {
    if (!isVisible()) {
        // The window goes on the owner's screen, else the primary one; with no screen at all, the
        // owner's own frame is used as the available area.
        const QScreen* screen =
            owner.screen() != nullptr ? owner.screen() : QApplication::primaryScreen();
        const QRect main = owner.frameGeometry();
        const QRect available = screen != nullptr ? screen->availableGeometry() : main;
        // frameGeometry includes the title bar and borders, so DiskMapPlace works with the outer
        // sizes of both windows.
        const ScreenPoint place = DiskMapPlace(
            {main.left(), main.top(), main.width(), main.height()}, frameGeometry().width(),
            frameGeometry().height(),
            {available.left(), available.top(), available.width(), available.height()});
        move(place.x, place.y);
        show();
    }
    raise();
}

}  // namespace varnel
