#pragma once
// A document, a selection the dialogs read, the main window they disable
// and a prompt line for the range prompts they open.
#include <QWidget>
#include <memory>

#include "controls/prompt_line.h"
#include "data/data_tools_fixture.h"
#include "engine/store/range_names.h"
#include "sheetview/range_prompt.h"

namespace krv::test {

struct DialogTestHost : ToolRecordingHost, TPromptHost {
    TRangeRec selection{0, 0, 0, 0};
    std::unique_ptr<Tprompt> line = std::make_unique<Tprompt>();
    QWidget* form = nullptr;
    TRangeRec GetSelection() override { return selection; }
    int ColumnWidthChars(int col) override {
        const uint16_t w = (*CurColSizes())[size_t(col)];
        return w == DefaultSizeMark ? 9 : w;
    }
    Tprompt* PromptLine() override { return line.get(); }
    void EnableMainForm() override { form->setEnabled(true); }
};

class DialogHostFixture : public DataToolFixture {
protected:
    void SetUp() override {
        DataToolFixture::SetUp();
        host.form = &mainForm;
        SetEngineHost(&host);
        SetToolHost(&host);
        SetPromptHost(&host);
    }
    void TearDown() override {
        SetPromptHost(nullptr);
        DataToolFixture::TearDown();
    }
    void Select(const std::string& range) { host.selection = R(range); }
    // The caption the prompt line shows and its answer.
    std::string PromptCaption() const { return host.line->Caption(); }
    void Answer(const std::string& text) {
        host.line->SetText(text);
        EndPointPrompt(true);
    }
    std::vector<std::string> Boxes() const { return host.boxes; }

    QWidget mainForm;
    DialogTestHost host;
};

} // namespace krv::test
