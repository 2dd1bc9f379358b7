/*
 * Builds the Qt main window from the shared layout tables and gives MainForm the toolkit services
 * it needs. The constructor creates the widgets in FormControls order, names them and wires their
 * signals to MainForm's entry points, then builds the menu bar, file dialogs and tab order before
 * FormCreate runs. controls_ and menuItems_ map each layout id to its widget or action, and every
 * toolkit method looks controls up there. An event filter refuses typing in the two path fields
 * and turns Enter into a click on buttons. RunBox records the open box so AnswerOpenBox can answer
 * it later.
 */
#include "ui/qt/Unit1.h"

#include <algorithm>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include "ui/form/save_filters.h"
#include "ui/qt/disk_map_window.h"
#include "ui/qt/focus_keeper.h"
#include "ui/qt/gauge_widget.h"
#include "ui/qt/message_boxes.h"
#include "ui/qt/window_look.h"
#include "ui/qt/window_placement.h"

namespace varnel {

namespace {

// Layout captions are read as UTF-8, while object names use fromLatin1.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Paths reach the engine in Qt's local 8-bit file-name encoding rather than UTF-8; SetText decodes
// field text the same way.
std::string FileNameOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Every button other than right or middle, including extra mouse buttons, is reported as left.
MouseButton ButtonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return MouseButton::Left;
    }
}

// The answer a box gives by itself once the end of the program has been requested: its Esc
// answer (OK for the message box, No for the question), given from the event loop the box runs;
// a box that is gone by then is left alone.
void AnswerLikeEscapeSoon(QMessageBox& box) {
    // The zero delay lets exec start the box's loop before the click; a box with no Esc button
    // stays open.
    QTimer::singleShot(0, &box, [&box] {
        if (QAbstractButton* escape = box.escapeButton()) {
            escape->click();
        }
    });
}

// A name typed into a file dialog and confirmed with Enter leaves its completer's list open;
// it goes with the dialog.
void HideCompleterLists(QFileDialog& dialog) {
    for (const QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        if (completer->popup() != nullptr) {
            completer->popup()->hide();
        }
    }
}

// The default RunFileDialog: the first selected file of an accepted dialog; a cancel or an empty
// selection gives nothing. Completer lists are hidden whatever the answer.
std::optional<QString> RunDialogModally(QFileDialog& dialog) {
    const int answer = dialog.exec();
    HideCompleterLists(dialog);
    if (answer == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        return dialog.selectedFiles().constFirst();
    }
    return std::nullopt;
}

// Any kind other than question or exception gets the plain message box.
std::unique_ptr<QMessageBox> MakeBox(BoxKind kind, const std::string& text) {
    switch (kind) {
        case BoxKind::Question:
            return MakeQuestionBox(text);
        case BoxKind::Exception:
            return MakeExceptionBox(text);
        case BoxKind::Message:
        default:
            return MakeMessageBox(text);
    }
}

}  // namespace

// The flags give a title bar, system menu, minimise and close buttons but no maximise button.
// MainForm receives this same object as its FormToolkit. The steps below run in order:
// NameComponents needs controls_ filled, and FormCreate runs only once every widget, menu and
// dialog exists.
TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      MainForm(static_cast<FormToolkit&>(*this)),
      RunFileDialog(RunDialogModally) {
    setObjectName(QStringLiteral("Form1"));
    setFont(WindowFont());
    CreateComponents();
    CreateMenus();
    CreateDialogs();
    SetTabOrder();
    // The client area below the menu bar is fixed; the window cannot be resized or maximised.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    PlaceOnScreen(*this, QPoint(kDesignedPlace.x, kDesignedPlace.y));
    FormCreate();
    // Focus starts on the first control the layout marks as a tab stop.
    controls_[IndexOf(FirstTabStop())]->setFocus();
}

TForm1::~TForm1() = default;

void TForm1::CreateComponents() {
    // Controls sit inside the fixed-size client area at the absolute geometry the table gives, not
    // under a layout manager.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);
    for (const ControlSpec& spec : FormControls()) {
        // A container must come before its controls in FormControls, since it is looked up in
        // controls_ while that array is being filled.
        QWidget* container =
            spec.container == ControlId::ClientArea ? client : controls_[IndexOf(spec.container)];
        QWidget* control = CreateControl(spec, container);
        control->setObjectName(QString::fromLatin1(spec.name));
        control->setGeometry(spec.rect.left, spec.rect.top, spec.rect.width, spec.rect.height);
        if (!spec.visible) {
            control->hide();
        }
        controls_[IndexOf(spec.id)] = control;
    }
    NameComponents();

    // The timer is created stopped; SetTimer1Active starts and stops it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimer1IntervalMs);
    pops = new QMenu(this);
    pops->setObjectName(QStringLiteral("pops"));
    popd = new QMenu(this);
    popd->setObjectName(QStringLiteral("popd"));
    DiskMapForm = new DiskMapWindow(this);
    // Wiring comes last here because it captures Edit1, Edit2, pops, popd and Timer1, which must
    // already exist.
    WireControls();
}

QWidget* TForm1::CreateControl(const ControlSpec& spec, QWidget* container) {
    const QString caption = Utf8(spec.caption);
    switch (spec.kind) {
        case ControlKind::PushButton:
            return new QPushButton(caption, container);
        case ControlKind::GroupBox:
            return new QGroupBox(caption, container);
        case ControlKind::Label:
        case ControlKind::StatusPane:
            return new QLabel(caption, container);
        case ControlKind::EditField:
            return new QLineEdit(caption, container);
        case ControlKind::Gauge:
            return new GaugeWidget(Gauge(), container);
        // A radio group is a group box holding a QButtonGroup; its radio items find that group
        // among their container's children and get ids 0, 1, 2 in table order, the numbers
        // SelectItem and SelectedItem use.
        case ControlKind::RadioGroup: {
            auto* group = new QGroupBox(caption, container);
            new QButtonGroup(group);  // the group box owns it
            return group;
        }
        case ControlKind::RadioItem: {
            auto* item = new QRadioButton(caption, container);
            auto* items = container->findChild<QButtonGroup*>();
            items->addButton(item, static_cast<int>(items->buttons().size()));
            return item;
        }
        case ControlKind::StatusBar:
        case ControlKind::Panel:
        default:
            return new QFrame(container);
    }
}

template <typename Widget>
Widget* TForm1::Component(ControlId id) const {
    // The cast is unchecked: the widget for id must have been made as Widget by CreateControl,
    // such as a PushButton spec for QPushButton.
    return static_cast<Widget*>(controls_[IndexOf(id)]);
}

void TForm1::NameComponents() {
    Button1 = Component<QPushButton>(ControlId::Button1);
    Button2 = Component<QPushButton>(ControlId::Button2);
    GroupBox1 = Component<QGroupBox>(ControlId::GroupBox1);
    Label1 = Component<QLabel>(ControlId::Label1);
    Edit1 = Component<QLineEdit>(ControlId::Edit1);
    Button3 = Component<QPushButton>(ControlId::Button3);
    Button4 = Component<QPushButton>(ControlId::Button4);
    RzStatusBar1 = Component<QFrame>(ControlId::RzStatusBar1);
    EsTime = Component<QLabel>(ControlId::EsTime);
    RzStatusPane2 = Component<QLabel>(ControlId::RzStatusPane2);
    gg = Component<GaugeWidget>(ControlId::gg);
    Label2 = Component<QLabel>(ControlId::Label2);
    Edit2 = Component<QLineEdit>(ControlId::Edit2);
    Panel1 = Component<QFrame>(ControlId::Panel1);
    RzLabel1 = Component<QLabel>(ControlId::RzLabel1);
    Begsec = Component<QLineEdit>(ControlId::Begsec);
    Secradio = Component<QGroupBox>(ControlId::Secradio);
    // Secradio's button group was created by the RadioGroup case of CreateControl.
    SecradioButtons = Secradio->findChild<QButtonGroup*>();
}

void TForm1::WireControls() {
    struct FieldMenu {
        QLineEdit* field;
        QMenu* menu;
        ControlId id;
    };
    for (const FieldMenu& fieldMenu :
         {FieldMenu{Edit1, pops, ControlId::Edit1}, FieldMenu{Edit2, popd, ControlId::Edit2}}) {
        QLineEdit* const field = fieldMenu.field;
        // The fields take no typing (the event filter refuses characters, pasting and input
        // methods) but act on keys without a character, such as Delete.
        field->setAcceptDrops(false);
        // With the custom policy a context-menu request reaches the lambda below instead of the
        // line edit's own edit menu, and the field's popup opens only when PopupMayOpen allows it.
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        field->installEventFilter(this);
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, fieldMenu](const QPoint& at) {
                    if (PopupMayOpen(fieldMenu.id)) {
                        fieldMenu.menu->popup(fieldMenu.field->mapToGlobal(at));
                    }
                });
        // textChanged also fires for SetText, so a path set from a menu choice reaches
        // FieldTextChanged as well.
        connect(field, &QLineEdit::textChanged, this,
                [this, id = fieldMenu.id] { FieldTextChanged(id); });
    }
    // Every push button in the table, whatever its id, is routed through ButtonClicked.
    for (const ControlSpec& spec : FormControls()) {
        if (spec.kind != ControlKind::PushButton) {
            continue;
        }
        auto* button = Component<QPushButton>(spec.id);
        // Enter presses a focused button, as Space does.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, id = spec.id] { ButtonClicked(id); });
    }
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Ticked(); });
}

void TForm1::CreateMenus() {
    QMenuBar* MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* menu = nullptr;
    // Each Item, CheckItem or Separator is added to the most recent Menu entry before it, so the
    // table lists a menu first and then its items.
    for (const MenuItemSpec& spec : FormMenuItems()) {
        QAction* item = nullptr;
        switch (spec.kind) {
            case MenuItemKind::Menu:
                menu = MainMenu1->addMenu(Utf8(spec.caption));
                menu->setObjectName(QString::fromLatin1(spec.name));
                item = menu->menuAction();
                break;
            case MenuItemKind::Separator:
                item = menu->addSeparator();
                item->setObjectName(QString::fromLatin1(spec.name));
                break;
            case MenuItemKind::Item:
            case MenuItemKind::CheckItem:
            default:
                item = menu->addAction(Utf8(spec.caption));
                item->setObjectName(QString::fromLatin1(spec.name));
                item->setCheckable(spec.kind == MenuItemKind::CheckItem);
                connect(item, &QAction::triggered, this,
                        [this, id = spec.id] { MenuItemChosen(id); });
                break;
        }
        // A Menu entry stores the menu's own action; File1 and Help1 get their menus back from it
        // through menu().
        menuItems_[IndexOf(spec.id)] = item;
    }
    const auto action = [this](MenuItemId id) { return menuItems_[IndexOf(id)]; };
    File1 = action(MenuItemId::File1)->menu();
    Verify1 = action(MenuItemId::Verify1);
    Hash1 = action(MenuItemId::Hash1);
    DiskMap1 = action(MenuItemId::DiskMap1);
    Close1 = action(MenuItemId::Close1);
    Help1 = action(MenuItemId::Help1)->menu();
    Manual1 = action(MenuItemId::Manual1);
    N1 = action(MenuItemId::N1);
    About1 = action(MenuItemId::About1);
}

void TForm1::CreateDialogs() {
    // od is built here and built again before each open dialog.
    ResetOpenDialog();

    sd = new QFileDialog(this);
    sd->setObjectName(QStringLiteral("sd"));
    sd->setAcceptMode(QFileDialog::AcceptSave);  // asks before overwriting
    sd->setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    // Labels follow kSaveFilters order, so the position of the chosen label is the index SavedName
    // expects.
    for (const SaveFilter& filter : kSaveFilters) {
        filters << Utf8(filter.label);
    }
    sd->setNameFilters(filters);
    sd->setDefaultSuffix(QString());  // a name typed without extension is taken as typed
}

void TForm1::ResetOpenDialog() {
    // A file dialog cannot be told to forget the name it holds: a fresh one, in the folder of
    // the last, opens with an empty name, no filter and no default extension.
    QString folder;
    // With no earlier dialog the folder stays empty; otherwise deleteLater frees the old dialog
    // once control returns to the event loop.
    if (od != nullptr) {
        folder = od->directory().absolutePath();
        od->deleteLater();
    }
    od = new QFileDialog(this, QString(), folder);
    od->setObjectName(QStringLiteral("od"));
    od->setAcceptMode(QFileDialog::AcceptOpen);
    od->setFileMode(QFileDialog::AnyFile);  // the named file need not exist
}

void TForm1::SetTabOrder() {
    // Controls are chained in FormControls order, skipping those not marked tabStop, each after
    // the one before it.
    QWidget* previous = nullptr;
    for (const ControlSpec& spec : FormControls()) {
        if (!spec.tabStop) {
            continue;
        }
        QWidget* const control = controls_[IndexOf(spec.id)];
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, control);
        }
        previous = control;
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open.
    if (CloseRequested()) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A button's Enter is consumed; its other events and those of any other watched object go on
    // to the base filter.
    if (auto* button = qobject_cast<QPushButton*>(watched)) {
        return ButtonKeyPress(*button, *event) || QMainWindow::eventFilter(watched, event);
    }
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field != Edit1 && field != Edit2) {
        return QMainWindow::eventFilter(watched, event);
    }
    return FieldEvent(*field, *event);
}

bool TForm1::FieldEvent(QLineEdit& field, QEvent& event) {
    switch (event.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Returning false lets the line edit handle the press as usual after MainForm has seen
            // it.
            FieldMouseDown(&field == Edit1 ? ControlId::Edit1 : ControlId::Edit2,
                           ButtonOf(static_cast<QMouseEvent&>(event).button()));
            return false;
        case QEvent::MouseButtonRelease:
            // The middle button pastes the selection on X11: that is typing too.
            return static_cast<QMouseEvent&>(event).button() == Qt::MiddleButton;
        // Input-method text and drops would insert text, so they are swallowed.
        case QEvent::InputMethod:
        case QEvent::Drop:
            return true;
        case QEvent::KeyPress: {
            const auto& key = static_cast<QKeyEvent&>(event);
            // Shift+F10 opens the field's menu, like the context-menu key.
            if (key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier) {
                // The menu opens at the bottom-left of the text cursor; the sent event goes
                // through customContextMenuRequested and so through the same PopupMayOpen check as
                // a mouse request.
                const QPoint at =
                    field.inputMethodQuery(Qt::ImCursorRectangle).toRect().bottomLeft();
                QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, at, field.mapToGlobal(at));
                QCoreApplication::sendEvent(&field, &menuEvent);
                return true;
            }
            // Edit1KeyPress / Edit2KeyPress: every character is refused with a beep. Keys
            // without a character, Delete, and the focus keys pass.
            if (key.text().isEmpty() || key.key() == Qt::Key_Delete || key.key() == Qt::Key_Tab ||
                key.key() == Qt::Key_Backtab) {
                return false;
            }
            QApplication::beep();
            return true;
        }
        default:
            return false;
    }
}

bool TForm1::ButtonKeyPress(QPushButton& button, QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<QKeyEvent&>(event);
    // Auto-repeat is ignored so a held Enter clicks once; on a disabled button the key passes on.
    if ((key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) || key.isAutoRepeat() ||
        !button.isEnabled()) {
        return false;
    }
    button.click();
    return true;
}

void TForm1::SetTitle(const std::string& title) {
    // The title becomes both the application's display name and the window's title.
    QApplication::setApplicationDisplayName(QString::fromStdString(title));
    setWindowTitle(QString::fromStdString(title));
}

void TForm1::SetEnabled(ControlId control, bool enabled) {
    controls_[IndexOf(control)]->setEnabled(enabled);
}

bool TForm1::IsEnabled(ControlId control) const {
    return controls_[IndexOf(control)]->isEnabled();
}

void TForm1::SetText(ControlId control, const std::string& text) {
    QWidget* const widget = controls_[IndexOf(control)];
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        // Fields decode the text from the local file-name encoding, the reverse of FileNameOf;
        // labels take it as UTF-8.
        field->setText(QFile::decodeName(QByteArray::fromStdString(text)));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(QString::fromStdString(text));
    }
}

std::string TForm1::Text(ControlId field) const {
    // Only line edits have text; any other control gives an empty string.
    if (const auto* edit = qobject_cast<const QLineEdit*>(controls_[IndexOf(field)])) {
        return edit->text().toStdString();
    }
    return {};
}

void TForm1::SelectItem(ControlId group, int index) {
    // index is the button's id in its group, that is, its place among the group's RadioItem
    // entries.
    controls_[IndexOf(group)]->findChild<QButtonGroup*>()->button(index)->setChecked(true);
}

int TForm1::SelectedItem(ControlId group) const {
    // checkedId gives -1 when no button in the group is checked.
    return controls_[IndexOf(group)]->findChild<QButtonGroup*>()->checkedId();
}

bool TForm1::IsChecked(MenuItemId item) const {
    return menuItems_[IndexOf(item)]->isChecked();
}

void TForm1::SetTimer1Active(bool active) {
    // start restarts the interval when the timer is already running.
    if (active) {
        Timer1->start();
    } else {
        Timer1->stop();
    }
}

void TForm1::FillPopup(MenuSide side, const std::vector<PopupItem>& items) {
    QMenu& menu = side == MenuSide::Source ? *pops : *popd;
    menu.clear();  // frees the items the menu owns
    // Each action keeps its position in items, separators counted, so PopupItemClicked gets the
    // index of the matching entry; a disabled item never triggers.
    for (std::size_t index = 0; index < items.size(); ++index) {
        const PopupItem& item = items[index];
        if (item.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.caption));
        action->setObjectName(QString::fromStdString(item.name));
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this,
                [this, side, index] { PopupItemClicked(side, index); });
    }
}

std::optional<std::string> TForm1::RunDialog(FileDialogKind kind) {
    if (kind == FileDialogKind::Open) {
        // Only the folder carries over from the previous run.
        ResetOpenDialog();
        if (const std::optional<QString> file = RunFileDialog(*od)) {
            return FileNameOf(*file);
        }
        return std::nullopt;
    }
    if (const std::optional<QString> file = RunFileDialog(*sd)) {
        sd->selectFile(*file);  // offered again next time
        // indexOf gives -1 when the selected filter is not in the list; it is raised to 0, the raw
        // image, which keeps the name as typed.
        const auto filter = sd->nameFilters().indexOf(sd->selectedNameFilter());
        return SavedTarget(FileNameOf(*file),
                           static_cast<std::size_t>(std::max<qsizetype>(filter, 0)),
                           [this](const std::string& question) {
                               // The replacement question waits for the user in a normal question
                               // box.
                               return RunBox(BoxKind::Question, question, false);
                           });
    }
    return std::nullopt;
}

bool TForm1::RunBox(BoxKind kind, const std::string& text, bool answerAtOnce) {
    const FocusKeeper focus;
    const std::unique_ptr<QMessageBox> box = MakeBox(kind, text);
    if (kind == BoxKind::Exception) {
        // An exception box is never recorded in openBox_, so AnswerOpenBox cannot answer it.
        box->exec();  // waits for the user, whatever happens meanwhile
        return false;
    }
    // Boxes can nest when events handled during one box open another; restoring the previous
    // pointer when exec returns keeps openBox_ at the innermost box still open.
    const QPointer<QMessageBox> previous = openBox_;
    openBox_ = box.get();
    // With answerAtOnce the box answers itself with its Esc button right after it opens.
    if (answerAtOnce) {
        AnswerLikeEscapeSoon(*box);
    }
    const int answer = box->exec();
    openBox_ = previous;
    // Only Yes counts: OK, No, Esc and any answer the box gives itself all return false.
    return answer == QMessageBox::Yes;
}

void TForm1::AnswerOpenBox() {
    // The QPointer is null when no box is open or the recorded box has been destroyed.
    if (openBox_) {
        AnswerLikeEscapeSoon(*openBox_);
    }
}

void TForm1::HandlePendingEvents() {
    // Handles the events queued so far, running their handlers on this thread before returning.
    QCoreApplication::processEvents();
}

void TForm1::KeepingFocus(const std::function<void()>& work) {
    const FocusKeeper focus;
    work();
}

void TForm1::EndProgram() {
    // close() passes through closeEvent and CloseRequested; quit then ends the application's event
    // loop.
    close();
    QCoreApplication::quit();
}

void TForm1::DrawDiskMap(const DiskMapView& view) {
    // Only hands the view over; OpenDiskMap is what shows the window.
    DiskMapForm->SetView(view);
}

void TForm1::OpenDiskMap() {
    DiskMapForm->Open(*this);
}

void TForm1::OpenWebPage(const std::string& url) {
    // A failure (no browser, no desktop) shows nothing.
    static_cast<void>(QDesktopServices::openUrl(QUrl(QString::fromStdString(url))));
}

}  // namespace varnel
