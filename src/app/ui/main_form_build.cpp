// The main frame's menu, speed buttons and zoom bar, built once with their component names, and
// their captions and hints in the language in force.
#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <iterator>

#include "app/ui/main_form.h"

namespace vellisk::ui {

namespace {

// The items' and buttons' component names, in the order of their enums.
const char* const kItemNames[] = {"File1",
                                  "FileOpenItem",
                                  "Zapistestowy1",
                                  "FileCloseItem",
                                  "info",
                                  "Symulacja",
                                  "About1",
                                  "FileExitItem",
                                  "Widok",
                                  "Kierunek",
                                  "Kolejnosc",
                                  "Warstwy",
                                  "Punktywej",
                                  "Cicie1",
                                  "Start1",
                                  "Kontynuacja1",
                                  "Powtrz1",
                                  "Wstrzymaj1",
                                  "Tnijwybran1",
                                  "Startodwybranej1",
                                  "nijwybranewarstwy1",
                                  "WypalBMP1",
                                  "sterowanie",
                                  "Konfiguracja",
                                  "mKonfigGlowna",
                                  "mWarstwy",
                                  "Window1",
                                  "WindowCascadeItem",
                                  "WindowTileItem",
                                  "CloseAll",
                                  "Funkcje1",
                                  "mKreskowanie"};
// The compile stops here if the enum gains or loses an item and this table is not changed to
// match. Each name is looked up by the item's enum value used as an index, so the table's order
// must follow the enum's order.
static_assert(std::size(kItemNames) == static_cast<std::size_t>(FrameItem::Count));
const char* const kButtonNames[] = {"OpenBtn",     "SpeedSymulacja", "SpeedStart", "SpeedStop", "Skont",
                                    "sbZoomToFit", "sbZoomOut",      "sbZoomIn",   "pZoom",     "tbZoom"};
// This check does the same for the buttons. ZoomPanel and ZoomBar also take their names from this
// table, although they are not tool buttons.
static_assert(std::size(kButtonNames) == static_cast<std::size_t>(FrameButton::Count));

}  // namespace

// This cast holds only for entries stored by AddButton. The ZoomPanel entry holds a plain QWidget
// and the ZoomBar entry holds the QSlider, so neither may be passed here.
QToolButton* TMainForm::ToolButton(FrameButton button) const {
    return static_cast<QToolButton*>(buttons_[static_cast<int>(button)]);
}

// The frame is built in this order: the MDI area as the central widget, then the menu, then the
// speed bar. Every item is created with an empty caption. The texts and hints come later, from
// SetMenuCaptions.
void TMainForm::Build() {
    setObjectName("MainForm");
    setWindowTitle("Vellisk");
    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    // UpdateMenuItems runs on every change of the active drawing window. This includes a null
    // window, which comes when the last one closes, so the enabling always follows the active
    // drawing.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateMenuItems(); });
    statusBar()->setObjectName("StatusBar");
    BuildMenu();
    BuildButtons();
    resize(1024, 768);
}

// The item is created with no text and named from kItemNames. The window shortcut context lets its
// key work anywhere in the frame, including inside a drawing window. With a null slot nothing is
// connected here, and the caller connects the item itself, as AddCommand and the view items do.
QAction* TMainForm::AddItem(QMenu* menu, FrameItem item, const QKeySequence& key, void (TMainForm::*slot)()) {
    QAction* a = menu->addAction(QString());
    a->setObjectName(kItemNames[static_cast<int>(item)]);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // The slot is not called directly; it is passed through RunHook, like every click made through
    // AddCommand and AddButton.
    if (slot) connect(a, &QAction::triggered, this, [this, slot] { RunHook([this, slot] { (this->*slot)(); }); });
    items_[static_cast<int>(item)] = a;
    return a;
}

// commands_ is read only when the item fires. A SetCommands call made after the menu is built
// therefore still reaches items that already exist. commands_ is never null, because SetCommands
// falls back to none_.
QAction* TMainForm::AddCommand(QMenu* menu, FrameItem item, const QKeySequence& key, void (FrameCommands::*command)()) {
    QAction* a = AddItem(menu, item, key, nullptr);
    connect(a, &QAction::triggered, this, [this, command] { RunHook([this, command] { (commands_->*command)(); }); });
    return a;
}

void TMainForm::BuildMenu() {
    QMenuBar* bar = menuBar();
    // The menu and its menu action share the component name. items_ keeps the menu action, so
    // Item(FileMenu)->setText sets the menu's title on the bar.
    auto top = [&](FrameItem item) {
        QMenu* m = bar->addMenu(QString());
        m->setObjectName(kItemNames[static_cast<int>(item)]);
        m->menuAction()->setObjectName(kItemNames[static_cast<int>(item)]);
        items_[static_cast<int>(item)] = m->menuAction();
        return m;
    };
    QMenu* file = top(FrameItem::FileMenu);
    AddItem(file, FrameItem::Open, Qt::Key_F3, &TMainForm::FileOpenItemClick);
    // The item is built but hidden, so it still fills its place in items_ and Item() never returns
    // null for it.
    AddItem(file, FrameItem::SaveTest, {}, &TMainForm::FileSaveAsItemClick)->setVisible(false);
    AddItem(file, FrameItem::Close, {}, &TMainForm::FileCloseItemClick);
    AddItem(file, FrameItem::Info, {}, &TMainForm::infoClick);
    AddItem(file, FrameItem::Simulation, Qt::Key_F1, &TMainForm::SymulacjaClick);
    AddItem(file, FrameItem::About, {}, &TMainForm::HelpAboutItemClick);
    file->addSeparator();
    AddItem(file, FrameItem::Exit, QKeySequence(Qt::ALT | Qt::Key_X), &TMainForm::FileExitItemClick);

    QMenu* view = top(FrameItem::ViewMenu);
    // Direction, Sequence and Layers go into one exclusive group, so checking one unchecks the
    // other two. InputPoints stays out of the group and is switched on and off by itself.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const std::pair<FrameItem, ViewItem> viewItems[] = {{FrameItem::Direction, ViewItem::Kierunek},
                                                        {FrameItem::Sequence, ViewItem::Kolejnosc},
                                                        {FrameItem::Layers, ViewItem::Warstwy},
                                                        {FrameItem::InputPoints, ViewItem::Punktywej}};
    for (const auto& [name, item] : viewItems) {
        QAction* a = AddItem(view, name, {}, nullptr);
        a->setCheckable(true);
        if (item != ViewItem::Punktywej) group->addAction(a);
        // This copy is what the lambda captures. A structured binding cannot be captured by a
        // lambda before C++20.
        const ViewItem it = item;
        // The view items call ChangeViewAtribute directly, without RunHook.
        connect(a, &QAction::triggered, this, [this, it] { ChangeViewAtribute(it); });
    }

    QMenu* cut = top(FrameItem::CutMenu);
    // Cicie1Click runs each time the Cut menu is about to open, before its items are shown.
    connect(cut, &QMenu::aboutToShow, this, &TMainForm::Cicie1Click);
    AddCommand(cut, FrameItem::Start, Qt::Key_F2, &FrameCommands::Start1Click);
    AddCommand(cut, FrameItem::Continue, QKeySequence(Qt::SHIFT | Qt::Key_F2), &FrameCommands::Kontynuacja1Click);
    AddCommand(cut, FrameItem::Repeat, QKeySequence(Qt::CTRL | Qt::Key_F2), &FrameCommands::Powtrz1Click);
    // Space is a window shortcut, so it reaches Hold from anywhere in the frame.
    AddCommand(cut, FrameItem::Hold, Qt::Key_Space, &FrameCommands::Wstrzymaj1Click);
    AddCommand(cut, FrameItem::CutSelected, {}, &FrameCommands::Tnijwybran1Click);
    AddCommand(cut, FrameItem::StartFromSelected, {}, &FrameCommands::Startodwybranej1Click);
    // This item has no command and stays hidden. It exists only so that its place in items_ is
    // filled.
    AddItem(cut, FrameItem::CutSelectedLayers, {}, nullptr)->setVisible(false);
    AddCommand(cut, FrameItem::BurnBitmap, {}, &FrameCommands::WypalBMP1Click)->setVisible(false);

    // Panel is a plain action on the menu bar, not a menu, and it takes its name from the same
    // item table.
    QAction* panel = bar->addAction(QString());
    panel->setObjectName(kItemNames[static_cast<int>(FrameItem::Panel)]);
    panel->setShortcut(Qt::Key_F5);
    // F5 held down opens the panel once: the key's repeats are not new presses.
    panel->setAutoRepeat(false);
    connect(panel, &QAction::triggered, this, [this] { RunHook([this] { sterowanieClick(); }); });
    items_[static_cast<int>(FrameItem::Panel)] = panel;
    addAction(panel);  // the shortcut works from the frame, not only from the menu bar

    QMenu* config = top(FrameItem::ConfigMenu);
    // F6 sits on the menu itself and runs no command.
    auto* f6 = new QAction(this);
    // This action has no name and no place in items_, so neither Item() nor SetMenuCaptions ever
    // reaches it.
    f6->setShortcut(Qt::Key_F6);
    addAction(f6);
    AddItem(config, FrameItem::MainConfig, {}, &TMainForm::KonfiguracjaClick);
    AddItem(config, FrameItem::LayersConfig, {}, &TMainForm::mWarstwyClick);

    QMenu* windows = top(FrameItem::WindowMenu);
    AddItem(windows, FrameItem::Cascade, {}, &TMainForm::WindowCascadeItemClick);
    AddItem(windows, FrameItem::Tile, {}, &TMainForm::WindowTileItemClick);
    AddItem(windows, FrameItem::CloseAll, {}, &TMainForm::CloseAllClick);
    // The window list: one checkable item per drawing window, built when the menu opens.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        // The entries from the last opening are found by their "windowList" property and removed,
        // while Cascade, Tile and CloseAll stay. They are deleted later by the event loop rather
        // than at once.
        for (QAction* a : windows->actions())
            if (a->property("windowList").toBool()) windows->removeAction(a), a->deleteLater();
        const auto list = mdi_->subWindowList();
        // The separator is added only when at least one window exists. It is tagged as well, so
        // the next opening removes it too.
        if (!list.isEmpty()) windows->addSeparator()->setProperty("windowList", true);
        for (QMdiSubWindow* w : list) {
            QAction* a = windows->addAction(w->windowTitle());
            a->setProperty("windowList", true);
            a->setCheckable(true);
            // For example, with three drawings where the second is active, the menu gains a
            // separator and three entries, and only the second is checked.
            a->setChecked(w == mdi_->activeSubWindow());
            connect(a, &QAction::triggered, this, [this, w] { mdi_->setActiveSubWindow(w); });
        }
    });

    QMenu* functions = top(FrameItem::FunctionsMenu);
    AddItem(functions, FrameItem::Hatching, {}, &TMainForm::mKreskowanieClick);
}

// The button is parented to the bar, but the caller must still add it to the bar or to a layout.
// Its clicks go through RunHook, and it is stored in buttons_ under its enum value.
QToolButton* TMainForm::AddButton(QWidget* bar, FrameButton button, std::function<void()> click) {
    auto* b = new QToolButton(bar);
    b->setObjectName(kButtonNames[static_cast<int>(button)]);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(b, &QToolButton::clicked, this, [this, click = std::move(click)] { RunHook(click); });
    buttons_[static_cast<int>(button)] = b;
    return b;
}

void TMainForm::BuildButtons() {
    QToolBar* bar = addToolBar(QString());
    bar->setObjectName("SpeedBar");
    bar->setMovable(false);
    bar->addWidget(AddButton(bar, FrameButton::Open, [this] { FileOpenItemClick(); }));
    ToolButton(FrameButton::Open)->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    // Open alone shows only its icon. Its caption stays empty in SetMenuCaptions and its hint
    // becomes the tooltip.
    ToolButton(FrameButton::Open)->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addSeparator();
    bar->addWidget(AddButton(bar, FrameButton::Simulation, [this] { SymulacjaClick(); }));
    // Like the Cut items, these buttons read commands_ at click time. Stop runs Wstrzymaj1Click,
    // the same command as the Hold item.
    bar->addWidget(AddButton(bar, FrameButton::Start, [this] { commands_->Start1Click(); }));
    bar->addWidget(AddButton(bar, FrameButton::Stop, [this] { commands_->Wstrzymaj1Click(); }));
    bar->addWidget(AddButton(bar, FrameButton::Continue, [this] { commands_->Kontynuacja1Click(); }));
    bar->addSeparator();

    // The panel keeps the three zoom buttons and the slider together on the bar. It is stored in
    // buttons_ so that Button(ZoomPanel) returns it.
    zoomPanel_ = new QWidget(bar);
    zoomPanel_->setObjectName(kButtonNames[static_cast<int>(FrameButton::ZoomPanel)]);
    buttons_[static_cast<int>(FrameButton::ZoomPanel)] = zoomPanel_;
    auto* lay = new QHBoxLayout(zoomPanel_);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(AddButton(zoomPanel_, FrameButton::ZoomToFit, [this] { sbZoomToFitClick(); }));
    // These fixed texts survive SetMenuCaptions, because it passes empty text for the three zoom
    // buttons.
    ToolButton(FrameButton::ZoomToFit)->setText("1:1");
    lay->addWidget(AddButton(zoomPanel_, FrameButton::ZoomOut, [this] { sbZoomOutClick(); }));
    ToolButton(FrameButton::ZoomOut)->setText("-");
    zoom_ = new QSlider(Qt::Horizontal, zoomPanel_);
    zoom_->setObjectName(kButtonNames[static_cast<int>(FrameButton::ZoomBar)]);
    buttons_[static_cast<int>(FrameButton::ZoomBar)] = zoom_;
    // Setting the start value before the connect at 374 keeps tbZoomChange from running during the
    // build. A page step of 1 makes a click on the groove move one step.
    zoom_->setRange(kZoomMin, kZoomMax);
    zoom_->setValue(1);
    zoom_->setPageStep(1);
    zoom_->setTickPosition(QSlider::TicksBelow);
    zoom_->setFixedWidth(160);
    connect(zoom_, &QSlider::valueChanged, this, &TMainForm::tbZoomChange);
    lay->addWidget(zoom_);
    lay->addWidget(AddButton(zoomPanel_, FrameButton::ZoomIn, [this] { sbZoomInClick(); }));
    ToolButton(FrameButton::ZoomIn)->setText("+");
    // The fixed size policy keeps the panel from stretching when the tool bar widens.
    zoomPanel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    bar->addWidget(zoomPanel_);
}

// SetMenuCaptions can run again after the language changes, because each pass sets the text of
// every listed item anew. SaveTest keeps a fixed caption, and the two configuration items get
// "..." after their translated text.
void TMainForm::SetMenuCaptions() {
    const std::pair<FrameItem, TextId> captions[] = {
        {FrameItem::FileMenu, TextId::MenuFile},
        {FrameItem::Open, TextId::MenuOpen},
        {FrameItem::Close, TextId::MenuClose},
        {FrameItem::Info, TextId::MenuInfo},
        {FrameItem::Simulation, TextId::MenuSimulation},
        {FrameItem::About, TextId::MenuAbout},
        {FrameItem::Exit, TextId::MenuExit},
        {FrameItem::ViewMenu, TextId::MenuView},
        {FrameItem::Direction, TextId::MenuDirection},
        {FrameItem::Sequence, TextId::MenuSequence},
        {FrameItem::Layers, TextId::MenuLayers},
        {FrameItem::InputPoints, TextId::MenuInputPoints},
        {FrameItem::CutMenu, TextId::MenuCut},
        {FrameItem::Start, TextId::MenuStart},
        {FrameItem::Continue, TextId::MenuContinuation},
        {FrameItem::Repeat, TextId::MenuRepeat},
        {FrameItem::Hold, TextId::MenuHold},
        {FrameItem::CutSelected, TextId::MenuCutSelected},
        {FrameItem::StartFromSelected, TextId::MenuStartFromSelected},
        {FrameItem::CutSelectedLayers, TextId::MenuCutSelectedLayers},
        {FrameItem::BurnBitmap, TextId::MenuBurnBmp},
        {FrameItem::Panel, TextId::MenuControl},
        {FrameItem::ConfigMenu, TextId::MenuConfiguration},
        {FrameItem::WindowMenu, TextId::MenuWindows},
        {FrameItem::Cascade, TextId::MenuCascade},
        {FrameItem::Tile, TextId::MenuTile},
        {FrameItem::CloseAll, TextId::MenuCloseAll},
        {FrameItem::FunctionsMenu, TextId::MenuFunctions},
        {FrameItem::Hatching, TextId::MenuLining},
    };
    // Item() indexes items_ directly, so each item in this table must have been built by
    // BuildMenu.
    for (const auto& [item, id] : captions) Item(item)->setText(T(id));
    Item(FrameItem::SaveTest)->setText("Zapis [testowy]");
    Item(FrameItem::MainConfig)->setText(T(TextId::MenuMainConfig) + "...");
    Item(FrameItem::LayersConfig)->setText(T(TextId::MenuLayersConfig) + "...");
    const std::pair<FrameItem, TextId> hints[] = {{FrameItem::Direction, TextId::HintViewDirection},
                                                  {FrameItem::Sequence, TextId::HintViewSequence},
                                                  {FrameItem::Layers, TextId::HintViewLayers},
                                                  {FrameItem::InputPoints, TextId::HintViewInputPoints}};
    for (const auto& [item, id] : hints) Item(item)->setStatusTip(T(id));

    // Empty text keeps the button's current caption, such as the Open icon or "1:1", "-" and "+".
    // An empty hint makes the tooltip fall back to the caption; Start, for example, gets its own
    // caption as its tooltip. The status tip is set even when the hint is empty, which clears it.
    auto button = [this](FrameButton which, const QString& text, const QString& hint) {
        QToolButton* b = ToolButton(which);
        if (!text.isEmpty()) b->setText(text);
        b->setToolTip(hint.isEmpty() ? b->text() : hint);
        b->setStatusTip(hint);
    };
    button(FrameButton::Open, {}, T(TextId::HintOpenFile));
    button(FrameButton::Simulation, T(TextId::ButtonSimulation), T(TextId::HintSimulation));
    button(FrameButton::Start, T(TextId::ButtonStart), {});
    button(FrameButton::Stop, T(TextId::ButtonStop), {});
    button(FrameButton::Continue, T(TextId::ButtonContinue), {});
    button(FrameButton::ZoomToFit, {}, T(TextId::HintZoomToFit));
    button(FrameButton::ZoomOut, {}, T(TextId::HintZoomOut));
    button(FrameButton::ZoomIn, {}, T(TextId::HintZoomIn));
}

}  // namespace vellisk::ui
