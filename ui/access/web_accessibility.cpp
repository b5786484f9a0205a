#include "access/web_accessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Qt learns that a reader is there only from a platform's own bridge, and
// the page's never says so: the board's table and the announcer, which
// send nothing while no reader is there, would stay silent.
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace wixa {

namespace {

using emscripten::val;

val Text(const QString& text)
{
    return val(text.toStdString());
}

val Document()
{
    return val::global("document");
}

val Create(const char* tag)
{
    return Document().call<val>("createElement", std::string(tag));
}

// Attributes and properties are written only when they differ: a field's
// value written again would move its caret, and every write is a change
// the browser hands on to a reader (the turn field changes under every
// move of the mouse).
void SetAttribute(val& element, const char* name, const QString& value)
{
    const val old = element.call<val>("getAttribute", std::string(name));
    if (value.isEmpty()) {
        if (!old.isNull())
            element.call<void>("removeAttribute", std::string(name));
        return;
    }
    const std::string text = value.toStdString();
    if (old.isNull() || old.as<std::string>() != text)
        element.call<void>("setAttribute", std::string(name), text);
}

void SetProperty(val& element, const char* name, const QString& value)
{
    const std::string text = value.toStdString();
    if (element[name].as<std::string>() != text)
        element.set(name, text);
}

// The page's look for the layers: nothing of them shows or takes a pointer,
// yet each keeps the place and size of its control, for a screen reader's
// touch exploration on a phone or tablet. Qt's own accessibility container
// is hidden with its "Enable Screen Reader" button: pressing it would build
// a second tree beside this one that never follows the game.
constexpr const char* LayerStyle = R"(
.qt-window-a11y-container { display: none; }
.wixa-a11y, .wixa-a11y * {
    position: absolute; box-sizing: border-box; margin: 0; padding: 0; border: 0;
    appearance: none; background: transparent; color: transparent; caret-color: transparent;
    outline: none; overflow: hidden; white-space: nowrap; font-size: 1px;
    pointer-events: none; user-select: none; -webkit-user-select: none;
}
.wixa-a11y { left: 0; top: 0; }
.wixa-a11y [role=row] { position: static; }
.wixa-a11y ::selection { background: transparent; }
)";

// Gives the layers' look to the tree Qt's windows are in (its shadow root),
// once: as a stylesheet made in script, which a page's content security
// policy lets through where it would block a <style> element. A browser
// without such stylesheets (Safari before 16.4) gets the element.
void Style(val root)
{
    if (root["wixaStyled"].as<bool>())
        return;
    root.set("wixaStyled", true);
    if (root["adoptedStyleSheets"].isUndefined()
        || val::global("CSSStyleSheet")["prototype"]["replaceSync"].isUndefined()) {
        val style = Create("style");
        style.set("textContent", std::string(LayerStyle));
        root.call<void>("appendChild", style);
        return;
    }
    val sheet = val::global("CSSStyleSheet").new_();
    sheet.call<void>("replaceSync", std::string(LayerStyle));
    val sheets = val::array();
    const val adopted = root["adoptedStyleSheets"];
    for (int index = 0; index < adopted["length"].as<int>(); ++index)
        sheets.call<void>("push", adopted[index]);
    sheets.call<void>("push", sheet);
    root.set("adoptedStyleSheets", sheets);
}

// What an element is made as, from its interface's role.
enum class Kind { Group, Button, Field, Grid, Row, Cell, Text, Dialog };

Kind KindOf(QAccessibleInterface* iface)
{
    switch (iface->role()) {
    case QAccessible::Button: return Kind::Button;
    case QAccessible::EditableText: return Kind::Field;
    case QAccessible::Table: return iface->tableInterface() ? Kind::Grid : Kind::Group;
    case QAccessible::Cell: return Kind::Cell;
    case QAccessible::StaticText: return Kind::Text;
    case QAccessible::Dialog:
    case QAccessible::AlertMessage: return Kind::Dialog;
    default: return Kind::Group;
    }
}

// One mirrored element. A row of a grid has no interface of its own: its
// cells are the table's.
struct Node {
    QAccessible::Id id = 0;
    Kind kind = Kind::Group;
    val element = val::undefined();
    std::vector<std::unique_ptr<Node>> children;
};

// Events from the page, handed over by the layers' one listener.
void FromPage(val event);

class PageMirror : public QObject {
public:
    PageMirror()
    {
        // Announcements may be the first thing said: a live region speaks
        // only of changes made after it is in the page.
        polite_ = MakeRegion("polite");
        assertive_ = MakeRegion("assertive");
    }

    static PageMirror* Instance()
    {
        static auto* mirror = new PageMirror;
        return mirror;
    }

    void Handle(QAccessibleEvent* event);
    void Press(QAccessible::Id id);
    void Typed(QAccessible::Id id, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            Later(placePending_, [this] { PlaceAll(); });
            break;
        case QEvent::Paint:
            if (auto* window = qobject_cast<QWidget*>(watched); window && Undrawn(window)) {
                drawn_.emplace_back(window);
                Rebuild(window);
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Layer {
        QPointer<QWidget> window;
        std::unique_ptr<Node> tree;
    };

    static val MakeRegion(const char* politeness)
    {
        val region = Create("div");
        region.call<void>("setAttribute", std::string("role"), std::string("log"));
        region.call<void>("setAttribute", std::string("aria-live"), std::string(politeness));
        region.call<void>("setAttribute", std::string("class"), std::string("wixa-announcements"));
        // Visually hidden the usual way: a reader still reads it whole.
        region["style"].set("cssText", std::string("position: fixed; left: 0; top: 0; width: 1px; height: 1px; "
                                                   "overflow: hidden; clip-path: inset(50%); white-space: nowrap; "
                                                   "pointer-events: none;"));
        Document()["body"].call<void>("appendChild", region);
        return region;
    }

    void Say(const QString& text, bool assertive)
    {
        if (text.isEmpty())
            return;
        // Each announcement is a line of its own, so the same words twice
        // (two presses on a taken cell) are spoken twice; the last few stay.
        val region = assertive ? assertive_ : polite_;
        val line = Create("div");
        line.set("textContent", Text(text));
        region.call<void>("appendChild", line);
        while (region["childElementCount"].as<int>() > 8)
            region["firstElementChild"].call<void>("remove");
    }

    template <typename Then>
    void Later(bool& pending, Then then)
    {
        if (pending)
            return;
        pending = true;
        QTimer::singleShot(0, this, [&pending, then] {
            pending = false;
            then();
        });
    }

    // A gone window's layer is the one whose window reads as null by now.
    void WindowGone() { RemoveLayer(nullptr); }

    // A window's layer is made once its first frame is drawn: the program
    // shows that much sooner, and until then there is nothing to read. (Its
    // first paint is in that frame; what Later() runs comes after it.)
    bool Undrawn(const QWidget* window)
    {
        drawn_.erase(std::remove(drawn_.begin(), drawn_.end(), nullptr), drawn_.end());
        return window->isWindow() && std::find(drawn_.begin(), drawn_.end(), window) == drawn_.end();
    }

    void Rebuild(QWidget* window)
    {
        if (Undrawn(window)) {
            window->installEventFilter(this);
            return;
        }
        if (std::find(pendingWindows_.begin(), pendingWindows_.end(), window) == pendingWindows_.end())
            pendingWindows_.push_back(window);
        Later(rebuildPending_, [this] {
            const auto windows = std::move(pendingWindows_);
            pendingWindows_.clear();
            for (const QPointer<QWidget>& window : windows)
                if (window)
                    BuildLayer(window);
            MarkInert();
            PlaceAll();
        });
    }

    void BuildLayer(QWidget* window);
    void RemoveLayer(QWidget* window);
    std::unique_ptr<Node> Build(QAccessibleInterface* iface);
    void Forget(Node& node);
    void Sync(Node& node);
    void Place(Node& node, const QWidget* window, QPoint parentOrigin);
    void PlaceAll();
    void MarkInert();
    Node* Find(QAccessibleInterface* iface) const
    {
        const auto found = nodes_.find(QAccessible::uniqueId(iface));
        return found == nodes_.end() ? nullptr : found->second;
    }

    std::vector<Layer> layers_;
    std::unordered_map<QAccessible::Id, Node*> nodes_;
    std::vector<QPointer<QWidget>> pendingWindows_;
    std::vector<QPointer<QWidget>> drawn_;
    val polite_ = val::undefined();
    val assertive_ = val::undefined();
    bool rebuildPending_ = false;
    bool placePending_ = false;
};

void PageMirror::Handle(QAccessibleEvent* event)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
        const auto* announcement = static_cast<QAccessibleAnnouncementEvent*>(event);
        Say(announcement->message(),
            announcement->politeness() == QAccessible::AnnouncementPoliteness::Assertive);
        return;
    }
#endif
    QAccessibleInterface* iface = event->accessibleInterface();
    if (!iface || !iface->isValid())
        return;
    switch (event->type()) {
    case QAccessible::ObjectShow:
        // Before Qt 6.8, a text to speak is a notification that shows itself.
        if (iface->role() == QAccessible::Notification) {
            Say(iface->text(QAccessible::Name), false);
            return;
        }
        [[fallthrough]];
    case QAccessible::ObjectHide:
    case QAccessible::ObjectReorder:
    case QAccessible::DialogStart:
    case QAccessible::DialogEnd:
    case QAccessible::Alert:
        // What a window shows has changed: its layer is made again whole,
        // once the handler that showed or hid things has finished.
        if (auto* widget = qobject_cast<QWidget*>(iface->object()))
            Rebuild(widget->window());
        return;
    default:
        // A name, a state, a value or a text changed: the element reads its
        // interface again.
        if (Node* node = Find(iface))
            Sync(*node);
        return;
    }
}

void PageMirror::BuildLayer(QWidget* window)
{
    RemoveLayer(window);
    const QWindow* native = window->windowHandle();
    if (!window->isVisible() || !native || window->windowType() == Qt::ToolTip)
        return;
    // Qt's page keeps each window's canvas under this name; the layer goes
    // beside it, in the window's client area, above the canvas.
    val canvas = val::module_property("specialHTMLTargets")["!qtwindow" + std::to_string(native->winId())];
    if (canvas.isUndefined() || canvas.isNull())
        return;
    Style(canvas.call<val>("getRootNode"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(window);
    if (!iface)
        return;
    Layer layer{window, Build(iface)};
    val element = layer.tree->element;
    element["classList"].call<void>("add", std::string("wixa-a11y"));
    // Whatever happens in the layer stays there: the window's own listeners
    // around it would take a reader's click for a press on the canvas, and
    // keys typed into a mirrored field for keys on the form.
    for (const char* type : {"click", "input", "keydown", "keyup", "keypress", "pointerdown", "pointerup",
                             "pointermove", "pointercancel", "mousedown", "mouseup", "touchstart", "touchend",
                             "touchmove", "wheel", "focusin", "focusout", "contextmenu", "dragstart"})
        element.call<void>("addEventListener", std::string(type), val::module_property("wixaPageEvent"));
    canvas["parentElement"].call<void>("appendChild", element);
    connect(window, &QObject::destroyed, this, &PageMirror::WindowGone, Qt::UniqueConnection);
    layers_.push_back(std::move(layer));
}

void PageMirror::RemoveLayer(QWidget* window)
{
    for (auto layer = layers_.begin(); layer != layers_.end(); ++layer) {
        if (layer->window != window && !layer->window.isNull())
            continue;
        layer->tree->element.call<void>("remove");
        Forget(*layer->tree);
        layers_.erase(layer);
        MarkInert();
        return;
    }
}

std::unique_ptr<Node> PageMirror::Build(QAccessibleInterface* iface)
{
    auto node = std::make_unique<Node>();
    node->id = QAccessible::uniqueId(iface);
    node->kind = KindOf(iface);
    nodes_[node->id] = node.get();
    val& element = node->element;
    switch (node->kind) {
    case Kind::Button:
        element = Create("button");
        element.set("type", std::string("button"));
        break;
    case Kind::Field:
        element = Create("input");
        element.set("type", std::string("text"));
        element.set("autocomplete", std::string("off"));
        element.set("spellcheck", false);
        break;
    case Kind::Grid:
        element = Create("div");
        element.call<void>("setAttribute", std::string("role"), std::string("grid"));
        break;
    case Kind::Cell:
        element = Create("div");
        element.call<void>("setAttribute", std::string("role"), std::string("gridcell"));
        break;
    case Kind::Dialog: {
        element = Create("div");
        const bool alert = iface->role() == QAccessible::AlertMessage;
        element.call<void>("setAttribute", std::string("role"), std::string(alert ? "alertdialog" : "dialog"));
        const auto* widget = qobject_cast<QWidget*>(iface->object());
        if (widget && widget->windowModality() != Qt::NonModal)
            element.call<void>("setAttribute", std::string("aria-modal"), std::string("true"));
        break;
    }
    case Kind::Text:
    case Kind::Row:
    case Kind::Group:
        element = Create("div");
        break;
    }
    element.call<void>("setAttribute", std::string("data-wixa-id"), std::to_string(node->id));
    // Reached by a reader's own navigation, never by the page's Tab key.
    if (node->kind == Kind::Button || node->kind == Kind::Field || node->kind == Kind::Cell)
        element.set("tabIndex", -1);
    if (QObject* object = iface->object())
        object->installEventFilter(this);

    const auto append = [&](std::unique_ptr<Node> child) {
        node->element.call<void>("appendChild", child->element);
        node->children.push_back(std::move(child));
    };
    if (node->kind == Kind::Grid) {
        QAccessibleTableInterface* table = iface->tableInterface();
        element.call<void>("setAttribute", std::string("aria-rowcount"), std::to_string(table->rowCount()));
        element.call<void>("setAttribute", std::string("aria-colcount"), std::to_string(table->columnCount()));
        for (int row = 0; row < table->rowCount(); ++row) {
            auto line = std::make_unique<Node>();
            line->kind = Kind::Row;
            line->element = Create("div");
            line->element.call<void>("setAttribute", std::string("role"), std::string("row"));
            for (int column = 0; column < table->columnCount(); ++column)
                if (QAccessibleInterface* cell = table->cellAt(row, column)) {
                    auto child = Build(cell);
                    line->element.call<void>("appendChild", child->element);
                    line->children.push_back(std::move(child));
                }
            append(std::move(line));
        }
    } else if (node->kind == Kind::Group || node->kind == Kind::Dialog) {
        for (int index = 0; index < iface->childCount(); ++index) {
            QAccessibleInterface* child = iface->child(index);
            if (child && child->isValid() && !child->state().invisible)
                append(Build(child));
        }
    }
    Sync(*node);
    return node;
}

void PageMirror::Forget(Node& node)
{
    if (node.id)
        nodes_.erase(node.id);
    for (const auto& child : node.children)
        Forget(*child);
}

void PageMirror::Sync(Node& node)
{
    QAccessibleInterface* iface = QAccessible::accessibleInterface(node.id);
    if (!iface || !iface->isValid())
        return;
    val& element = node.element;
    const QString name = iface->text(QAccessible::Name);
    switch (node.kind) {
    case Kind::Button:
        SetProperty(element, "textContent", name);
        // Still found and read when disabled, as on the desktop.
        SetAttribute(element, "aria-disabled", iface->state().disabled ? QStringLiteral("true") : QString());
        break;
    case Kind::Field: {
        const QAccessible::State state = iface->state();
        SetAttribute(element, "aria-label", name);
        SetProperty(element, "value", iface->text(QAccessible::Value));
        element.set("readOnly", bool(state.readOnly));
        SetAttribute(element, "aria-disabled", state.disabled ? QStringLiteral("true") : QString());
        break;
    }
    case Kind::Grid:
        SetAttribute(element, "aria-label", name);
        SetAttribute(element, "aria-description", iface->text(QAccessible::Description));
        break;
    case Kind::Dialog:
        SetAttribute(element, "aria-label", name);
        SetAttribute(element, "aria-description", iface->text(QAccessible::Value));
        break;
    case Kind::Cell:
        // WebKit names a grid cell by its label only, never by its text.
        SetAttribute(element, "aria-label", name);
        SetProperty(element, "textContent", name);
        break;
    case Kind::Text:
        SetProperty(element, "textContent", name);
        break;
    case Kind::Row:
    case Kind::Group:
        break;
    }
}

// Each element where its control is drawn, in CSS pixels, which are the
// window's logical pixels: relative to the element it sits in, as the
// positioned elements nest. A row takes no place of its own; its cells sit
// in the grid.
void PageMirror::Place(Node& node, const QWidget* window, QPoint parentOrigin)
{
    QPoint origin = parentOrigin;
    if (QAccessibleInterface* iface = node.id ? QAccessible::accessibleInterface(node.id) : nullptr) {
        const QRect rect = iface->rect().translated(-window->mapToGlobal(QPoint(0, 0)));
        val style = node.element["style"];
        style.set("left", std::to_string(rect.x() - parentOrigin.x()) + "px");
        style.set("top", std::to_string(rect.y() - parentOrigin.y()) + "px");
        style.set("width", std::to_string(rect.width()) + "px");
        style.set("height", std::to_string(rect.height()) + "px");
        origin = rect.topLeft();
    }
    for (const auto& child : node.children)
        Place(*child, window, origin);
}

void PageMirror::PlaceAll()
{
    for (Layer& layer : layers_)
        if (layer.window)
            Place(*layer.tree, layer.window, QPoint(0, 0));
}

// A modal window's layer is the only one a reader can reach while it is
// open: the rest of the page is inert, as the windows under it are.
void PageMirror::MarkInert()
{
    const QWidget* modal = nullptr;
    for (const Layer& layer : layers_)
        if (layer.window && layer.window->isVisible() && layer.window->windowModality() != Qt::NonModal)
            modal = layer.window;
    for (Layer& layer : layers_)
        layer.tree->element.set("inert", modal && layer.window != modal);
}

void PageMirror::Press(QAccessible::Id id)
{
    QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
    QAccessibleActionInterface* actions = iface && iface->isValid() ? iface->actionInterface() : nullptr;
    if (actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        actions->doAction(QAccessibleActionInterface::pressAction());
}

void PageMirror::Typed(QAccessible::Id id, const QString& text)
{
    QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
    if (iface && iface->isValid() && iface->editableTextInterface())
        iface->setText(QAccessible::Value, text);
}

void FromPage(val event)
{
    event.call<void>("stopPropagation");
    const std::string type = event["type"].as<std::string>();
    if (type != "click" && type != "input")
        return;
    val target = event["target"].call<val>("closest", std::string("[data-wixa-id]"));
    if (target.isNull() || target.isUndefined())
        return;
    const auto id = QAccessible::Id(std::stoul(target.call<std::string>("getAttribute", std::string("data-wixa-id"))));
    if (type == "click")
        PageMirror::Instance()->Press(id);
    else
        PageMirror::Instance()->Typed(id, QString::fromStdString(target["value"].as<std::string>()));
}

void HandleUpdate(QAccessibleEvent* event)
{
    PageMirror::Instance()->Handle(event);
}

}  // namespace

void MirrorAccessibilityIntoPage()
{
    PageMirror::Instance();
    QAccessible::installUpdateHandler(HandleUpdate);
    // As a desktop reader's arrival does, this has the program's interfaces
    // made and its events sent.
    if (QPlatformIntegration* integration = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility* platform = integration->accessibility())
            platform->setActive(true);
}

}  // namespace wixa

EMSCRIPTEN_BINDINGS(wixa_page_accessibility)
{
    emscripten::function("wixaPageEvent", &wixa::FromPage);
}
