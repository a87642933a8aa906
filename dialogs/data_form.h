#pragma once
// "Data Form": one record of a database range at a time as a column of
// labelled entry fields, to browse, edit, update and append records.
#include <string>
#include <vector>

#include <QDialog>

#include "engine/store/records.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace krv {

class TPEdit;

constexpr int MaxFormFields = 51;

class TFdlg : public QDialog {
public:
    explicit TFdlg(QWidget* parent = nullptr);

    struct FormField {
        int col;
        std::string name;
        TFormatCode format;
        TPEdit* edit = nullptr; // none for a hidden column
        bool changed = false;
    };

    void SetupFields(const TRangeRec& range);
    void LoadRecord();
    // Writes the fields the user changed (every field of a new record).
    void SaveRecord(bool all = false);
    void CountRecords();
    void ShowRecordLabel();

    void Button1Click(); // Cancel
    void Button2Click(); // Next
    void Button3Click(); // Prev
    void Button4Click(); // Top
    void Button5Click(); // Bot
    void BtAddClick();
    void btupClick();

    std::vector<FormField> Fields;
    TRangeRec Range;
    int Current = 1;
    int Count = 0;
    bool Modified = false;

    QScrollArea* ScrollBox;
    QWidget* FieldPanel;
    QPushButton *Next, *Prev, *Top, *Bot, *Cancel, *Add, *Update;
    QLabel* RecordLabel;
    QCheckBox* Clone;

private:
    void FieldChange(FormField& f);
    // Enter in a field only beeps.
    void FieldKeyPress(int& key);
    bool AnyFieldText() const;
    void SaveIfModified();
    bool loading_ = false;
};

// Builds the form on the range, shows it modally and frees it.
void ShowDataForm(const TRangeRec& range);

} // namespace krv
