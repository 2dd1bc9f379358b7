// The disk-map window on Qt: drawn from the form's description (ui/form/disk_map_layout.h) as a
// window of its own beside the main window, showing a DiskMapView.
#pragma once

#include <QWidget>
#include <array>

#include "ui/form/disk_map_view.h"

class QLabel;

namespace varnel {

// The grid of cells: each in the colour of its state.
class DiskMapPicture : public QWidget {
    Q_OBJECT

  public:
    explicit DiskMapPicture(QWidget* parent) : QWidget(parent) {}
    void SetCells(std::vector<SectorState> cells);
    // The colour the cell at `index` is drawn in.
    QColor CellColour(std::size_t index) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<SectorState> cells_;
};

class DiskMapWindow : public QWidget {
    Q_OBJECT

  public:
    // A window of `owner`'s, which stays above it and goes with it; hidden until Open.
    explicit DiskMapWindow(QWidget* owner);

    void SetView(const DiskMapView& view);
    // Shows the window beside `owner` when it is hidden, and brings it to the front.
    void Open(const QWidget& owner);

    const DiskMapView& View() const { return view_; }
    DiskMapPicture* Picture() const { return picture_; }
    // The control of the layout, as a widget (labels are QLabel).
    QWidget* Control(DiskMapControlId id) const { return controls_[IndexOf(id)]; }

  private:
    DiskMapView view_;
    DiskMapPicture* picture_ = nullptr;
    std::array<QWidget*, kDiskMapControlCount> controls_{};
};

}  // namespace varnel
