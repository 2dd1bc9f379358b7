// The main window TForm1 on Qt 6 Widgets: it draws the form's layout (ui/form/form_layout.h)
// with the components named as in the layout, hands its events to the form (MainForm) and does
// for the form what only the toolkit can do (FormToolkit).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/form/form_layout.h"
#include "ui/form/form_toolkit.h"
#include "ui/form/main_form.h"

class QAction;
class QButtonGroup;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QTimer;

namespace varnel {

class DiskMapWindow;
class GaugeWidget;

class TForm1 : public QMainWindow, private FormToolkit, public MainForm {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Components, named as in the window's layout.
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QTimer* Timer1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QMenu* pops = nullptr;
    QMenu* popd = nullptr;
    QFileDialog* od = nullptr;
    QFileDialog* sd = nullptr;
    QMenu* File1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* Verify1 = nullptr;   // checkable: verify after writing
    QAction* Hash1 = nullptr;     // checkable: the image's SHA-256
    QAction* DiskMap1 = nullptr;  // opens the disk-map window
    QMenu* Help1 = nullptr;
    QAction* Manual1 = nullptr;
    QAction* N1 = nullptr;
    QPushButton* Button3 = nullptr;
    QAction* About1 = nullptr;
    QPushButton* Button4 = nullptr;
    QFrame* RzStatusBar1 = nullptr;
    QLabel* EsTime = nullptr;
    QLabel* RzStatusPane2 = nullptr;
    GaugeWidget* gg = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* RzLabel1 = nullptr;
    QLineEdit* Begsec = nullptr;
    QGroupBox* Secradio = nullptr;
    QButtonGroup* SecradioButtons = nullptr;
    // The disk-map window, hidden until opened.
    DiskMapWindow* DiskMapForm = nullptr;

    // Runs a file dialog modally and gives the confirmed file name, or nothing when the user
    // cancelled. Tests replace it to answer the dialogs od and sd.
    std::function<std::optional<QString>(QFileDialog&)> RunFileDialog;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateComponents();
    QWidget* CreateControl(const ControlSpec& spec, QWidget* container);
    void NameComponents();
    void WireControls();
    void CreateMenus();
    void CreateDialogs();
    void ResetOpenDialog();
    void SetTabOrder();
    template <typename Widget>
    Widget* Component(ControlId id) const;
    // Enter on a focused button presses it; true when the key was taken.
    static bool ButtonKeyPress(QPushButton& button, QEvent& event);
    // A message of Edit1 or Edit2; true when the field must not see it.
    bool FieldEvent(QLineEdit& field, QEvent& event);

    // FormToolkit.
    void SetTitle(const std::string& title) override;
    void SetEnabled(ControlId control, bool enabled) override;
    bool IsEnabled(ControlId control) const override;
    void SetText(ControlId control, const std::string& text) override;
    std::string Text(ControlId field) const override;
    void SelectItem(ControlId group, int index) override;
    int SelectedItem(ControlId group) const override;
    bool IsChecked(MenuItemId item) const override;
    void SetTimer1Active(bool active) override;
    void FillPopup(MenuSide side, const std::vector<PopupItem>& items) override;
    std::optional<std::string> RunDialog(FileDialogKind kind) override;
    bool RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) override;
    void AnswerOpenBox() override;
    void HandlePendingEvents() override;
    void KeepingFocus(const std::function<void()>& work) override;
    void EndProgram() override;
    void OpenWebPage(const std::string& url) override;
    void DrawDiskMap(const DiskMapView& view) override;
    void OpenDiskMap() override;

    std::array<QWidget*, kControlCount> controls_{};
    std::array<QAction*, kMenuItemCount> menuItems_{};
    QPointer<QMessageBox> openBox_;
};

}  // namespace varnel
