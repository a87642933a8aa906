/*
 * Joins the rows of the command families into one table, then serves lookup by name, running a row
 * and a check of the table's soundness. The table, the name index and the check's result are each
 * made on first use and kept, so later calls return the same data. The index holds pointers into
 * the table, which therefore must not change once built.
 */
#include "app/commands/command_table.h"

#include "app/commands/command_context.h"

#include <map>
#include <string>
#include <vector>

namespace krv {

std::span<const TCommand> CommandTable() {
    // The family order matters as well as the contents: a parent must come before the rows that
    // name it.
    static const std::vector<TCommand> table = [] {
        std::vector<TCommand> rows;
        for (std::span<const TCommand> family :
             {FileMenuCommands(), EditMenuCommands(), ViewMenuCommands(), SheetMenuCommands(), RangeMenuCommands(),
              DataMenuCommands(), ArrayMenuCommands(), GraphMenuCommands(), WindowMenuCommands(), HelpMenuCommands(),
              PopupMenuCommands(), QuickButtonCommands(), FormatBarCommands()})
            rows.insert(rows.end(), family.begin(), family.end());
        return rows;
    }();
    return table;
}

const TCommand* FindCommand(std::string_view id) {
    // Separators have empty names and are left out. If a name were repeated, emplace would keep
    // the first row.
    static const std::map<std::string_view, const TCommand*> byId = [] {
        std::map<std::string_view, const TCommand*> m;
        for (const TCommand& c : CommandTable())
            if (*c.id)
                m.emplace(c.id, &c);
        return m;
    }();
    auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

void RunCommand(const TCommand& row, TCommandContext& frame) {
    frame.CommandTag = row.tag;
    row.handler(frame);
}

std::string_view CommandTableFault() {
    static const std::string fault = [] {
        std::map<std::string_view, TCommandKind> seen;
        for (const TCommand& c : CommandTable()) {
            const std::string_view parent = c.parent;
            const bool topLevel =
                c.kind == TCommandKind::Menu || c.kind == TCommandKind::Popup || c.kind == TCommandKind::ButtonGroup;
            // An Item may lack a parent, as a command on the bar itself; other inner rows may not.
            if (topLevel != parent.empty() && c.kind != TCommandKind::Item)
                return std::string(topLevel ? "a bar entry inside a menu: " : "no parent: ") + c.id;
            if (!parent.empty()) {
                auto p = seen.find(parent);
                const bool buttonRow = c.kind == TCommandKind::Button || c.kind == TCommandKind::TwoWay ||
                                       c.kind == TCommandKind::Box || c.kind == TCommandKind::ColourBox;
                // Button kinds must sit in a ButtonGroup, the rest in a menu, popup or submenu.
                // Searching only the names seen so far also enforces the order.
                if (p == seen.end() || (buttonRow != (p->second == TCommandKind::ButtonGroup)) ||
                    (!buttonRow && p->second != TCommandKind::Menu && p->second != TCommandKind::Popup &&
                     p->second != TCommandKind::Submenu))
                    return std::string("unknown parent ") + c.parent + " of " + (*c.id ? c.id : "a separator");
            }
            if (c.kind == TCommandKind::Separator)
                continue;
            const bool runs = c.kind == TCommandKind::Item || c.kind == TCommandKind::Button ||
                              c.kind == TCommandKind::TwoWay || c.kind == TCommandKind::Box ||
                              c.kind == TCommandKind::ColourBox;
            if (runs && (!c.handler || (c.kind == TCommandKind::TwoWay && !c.handler2)))
                return std::string("a command without a handler: ") + c.id;
            // The emplace does two jobs: it records the name for later parent checks and fails on
            // a repeat.
            if (!*c.id || !seen.emplace(c.id, c.kind).second)
                return std::string("repeated or empty name: ") + c.id;
        }
        return std::string();
    }();
    return fault;
}

} // namespace krv
