#pragma once
// The one table of the frame's commands: the menus, their items, the commands
// on the menu bar and the quick buttons, each row with its component name,
// caption, shortcut text, hint, handler and enabling rule. The frame builds
// its menus and button bar from it and enables them by the rules. Each family
// of commands keeps its rows in a file of its own, listed in command_table.cpp.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace krv {

class TCommandContext;
// A command: a free function of its family's file, given the frame.
using TCommandHandler = void (*)(TCommandContext&);

enum class TCommandKind : uint8_t {
    Menu,        // a menu of the bar (parent "")
    Popup,       // a menu of its own, opened at the mouse (parent "")
    Submenu,     // a menu inside a menu
    Item,        // a command inside a menu, or on the bar itself (parent "")
    Separator,   // a rule inside a menu
    ButtonGroup, // a group of the quick-button bar
    Button,      // a speed button inside its group
    TwoWay,      // a two-way button: handler the first half, handler2 the second
    Box,         // a drop-down list box
    ColourBox,   // a colour drop-down
};

// When a command is enabled.
enum TCommandRule : uint8_t {
    RuleAlways = 0,
    RuleSheet = 1,     // only while a worksheet window is open
    RuleClipText = 2,  // only while the clipboard holds text
    RulePages = 4,     // only when the sheet has more than one page
    RuleUndo = 8,      // only while an undo snapshot exists
    RuleNotBusy = 16,  // off while an entry is edited or a range is prompted
};

enum TCommandStyle : uint8_t {
    StylePlain = 0,
    StyleCheck = 1,   // a check item, ticked at start
    StyleRadio = 2,   // one of its menu's radio items
    StyleChecked = 4, // the radio item ticked at start
    StyleHidden = 8,  // a button that starts hidden
    StyleStatus = 16, // a group that sits in the status bar
    StyleVertical = 32, // a two-way button split into upper and lower halves
    StyleRepeat = 64,   // a two-way button that repeats while held
};

struct TCommand {
    TCommandKind kind;
    const char* parent; // the menu or button group it sits in
    const char* id;     // its component name
    const char* caption;
    const char* shortcut; // shown after the caption
    const char* hint;
    TCommandHandler handler;
    uint8_t rule;
    int tag;
    uint8_t style;
    int group; // a button's group index
    TCommandHandler handler2 = nullptr;
};

constexpr TCommand MenuRow(const char* id, const char* caption, const char* hint, uint8_t rule) {
    return {TCommandKind::Menu, "", id, caption, "", hint, nullptr, rule, 0, StylePlain, 0};
}
constexpr TCommand PopupRow(const char* id) {
    return {TCommandKind::Popup, "", id, "", "", "", nullptr, RuleAlways, 0, StylePlain, 0};
}
constexpr TCommand SubmenuRow(const char* parent, const char* id, const char* caption, const char* hint = "") {
    return {TCommandKind::Submenu, parent, id, caption, "", hint, nullptr, RuleAlways, 0, StylePlain, 0};
}
constexpr TCommand ItemRow(const char* parent, const char* id, const char* caption, const char* hint,
                           TCommandHandler handler, uint8_t rule = RuleAlways, int tag = 0, uint8_t style = StylePlain,
                           const char* shortcut = "") {
    return {TCommandKind::Item, parent, id, caption, shortcut, hint, handler, rule, tag, style, 0};
}
constexpr TCommand SeparatorRow(const char* parent) {
    return {TCommandKind::Separator, parent, "", "", "", "", nullptr, RuleAlways, 0, StylePlain, 0};
}
constexpr TCommand ButtonGroupRow(const char* id, uint8_t style = StylePlain) {
    return {TCommandKind::ButtonGroup, "", id, "", "", "", nullptr, RuleAlways, 0, style, 0};
}
constexpr TCommand ButtonRow(const char* parent, const char* id, const char* caption, const char* hint,
                             TCommandHandler handler, int tag = 0, int group = 0, uint8_t style = StylePlain) {
    return {TCommandKind::Button, parent, id, caption, "", hint, handler, RuleAlways, tag, style, group};
}
constexpr TCommand TwoWayRow(const char* parent, const char* id, const char* hint, TCommandHandler first,
                             TCommandHandler second, uint8_t style = StyleVertical) {
    return {TCommandKind::TwoWay, parent, id, "", "", hint, first, RuleAlways, 0, style, 0, second};
}
constexpr TCommand BoxRow(const char* parent, const char* id, const char* caption, const char* hint,
                          TCommandHandler handler, TCommandKind kind = TCommandKind::Box) {
    return {kind, parent, id, caption, "", hint, handler, RuleAlways, 0, StylePlain, 0};
}

// A menu whose items all open one dialog, each at the page of its place in
// the list: the menu's row, then an item row a page with the page as its Tag.
struct TPageItem {
    const char* id;
    const char* caption;
    const char* hint;
};
template <size_t N>
constexpr std::array<TCommand, N + 1> PagedMenu(const TCommand& menu, TCommandHandler open, const TPageItem (&items)[N]) {
    std::array<TCommand, N + 1> rows{};
    rows[0] = menu;
    for (size_t i = 0; i < N; ++i)
        rows[i + 1] = ItemRow(menu.id, items[i].id, items[i].caption, items[i].hint, open, RuleAlways, int(i));
    return rows;
}

// The families, in the order of the menu bar; then the popup menu, the
// quick-button bar and the format bar.
std::span<const TCommand> FileMenuCommands();
std::span<const TCommand> EditMenuCommands();
std::span<const TCommand> ViewMenuCommands();
std::span<const TCommand> SheetMenuCommands();
std::span<const TCommand> RangeMenuCommands();
std::span<const TCommand> DataMenuCommands();
std::span<const TCommand> ArrayMenuCommands();
std::span<const TCommand> GraphMenuCommands();
std::span<const TCommand> WindowMenuCommands();
std::span<const TCommand> HelpMenuCommands();
std::span<const TCommand> PopupMenuCommands();
std::span<const TCommand> QuickButtonCommands();
std::span<const TCommand> FormatBarCommands();

// Every row of every family, in building order.
std::span<const TCommand> CommandTable();
// The row of a component name; nullptr for a name not in the table.
const TCommand* FindCommand(std::string_view id);
// Runs the row's command as its item or button does: the row's Tag first.
void RunCommand(const TCommand& row, TCommandContext& frame);
// What is wrong with the table: a repeated name, a parent that is not a menu
// or group built before it, an item outside any menu, a command without a
// handler. Empty when sound.
std::string_view CommandTableFault();

} // namespace krv
