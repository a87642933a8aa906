#pragma once
// A command of the table run as its item or button runs it (the row's Tag
// first), whether or not the item is enabled at the moment.
#include <string_view>

#include <gtest/gtest.h>

#include "app/commands/command_context.h"
#include "app/commands/command_table.h"

namespace krv {

inline void RunRow(TCommandContext& frame, std::string_view id) {
    const TCommand* row = FindCommand(id);
    ASSERT_NE(row, nullptr) << id;
    RunCommand(*row, frame);
}

} // namespace krv
