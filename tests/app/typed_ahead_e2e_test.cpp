// Keys typed ahead of the screen, in the real program. Each sequence is
// typed twice into a fresh program: once a key at a time, each once the
// program has handled the one before, and once as a burst while the program
// is stopped (as it is during a long open or recalculation), so that every
// key waits in the program's input before the windows it leads to exist.
// Both ways must leave the same files and the same sheet.
#include <QDir>
#include <QFile>

#include <csignal>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <sys/types.h>

#include "tests/app/sheet_session.h"

namespace {

using namespace krv::test;

constexpr unsigned long XK_F1 = 0xffbe, XK_F2 = 0xffbf, XK_F12 = 0xffc9;

// One key as sent: the key and a modifier held with it (0 for none).
struct TStroke {
    unsigned long modifier = 0;
    unsigned long sym = 0;
};

// "text<Return>" notation: characters stand for themselves; <Name> is a key
// by name, <Alt+x> and <Ctrl+x> a letter with the modifier.
std::vector<TStroke> Strokes(const std::string& keys) {
    static const std::map<std::string, unsigned long> named = {
        {"Return", XK_Return}, {"Escape", XK_Escape}, {"Tab", XK_Tab},   {"Down", XK_Down},
        {"Up", XK_Up},         {"Left", XK_Left},     {"Right", XK_Right}, {"BackSpace", XK_BackSpace},
        {"F1", XK_F1},         {"F2", XK_F2},         {"F5", XK_F5},     {"F12", XK_F12},
    };
    std::vector<TStroke> out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '<') {
            out.push_back({0, static_cast<unsigned char>(keys[i])});
            continue;
        }
        const size_t end = keys.find('>', i);
        const std::string name = keys.substr(i + 1, end - i - 1);
        i = end;
        if (name.rfind("Alt+", 0) == 0)
            out.push_back({XK_Alt_L, static_cast<unsigned char>(name[4])});
        else if (name.rfind("Ctrl+", 0) == 0)
            out.push_back({XK_Control_L, static_cast<unsigned char>(name[5])});
        else
            out.push_back({0, named.at(name)});
    }
    return out;
}

struct TTypedCase {
    std::string name;
    std::string keys;
    // Files the sequence must have written (a check that it did what the
    // user meant at all, beside being the same both ways).
    std::vector<std::string> writes;
    // Whether the sequence leaves a sheet to save at the end.
    bool leavesSheet = true;
};
void PrintTo(const TTypedCase& c, std::ostream* os) { *os << c.keys; }

// A worksheet file with the time its document was made blanked out: the one
// thing two runs of the same keys write differently.
QByteArray WithoutCreationTime(QByteArray bytes) {
    constexpr int DocCreated = 128, Eof = 1;
    for (qsizetype at = 0; at + 4 <= bytes.size();) {
        const int id = uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
        const int length = uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8;
        if (id == DocCreated)
            bytes.replace(at + 4, std::min<qsizetype>(length, bytes.size() - at - 4), QByteArray(length, '\0'));
        at += 4 + length;
        // Each part ends in EOF and two marker bytes.
        if (id == Eof)
            at += 2;
    }
    return bytes;
}

// Where two worksheet files first differ: the record there, by its id and offset.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    for (qsizetype record = 0; record + 4 <= a.size();) {
        const int id = uint8_t(a[record]) | uint8_t(a[record + 1]) << 8;
        const int length = uint8_t(a[record + 2]) | uint8_t(a[record + 3]) << 8;
        if (at < record + 4 + length)
            return "in record " + std::to_string(id) + " at byte " + std::to_string(at);
        record += 4 + length + (id == 1 ? 2 : 0);
    }
    return "at byte " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// The numbers of a worksheet file, as "A1=5 B20=20".
std::string NumbersText(const QByteArray& sheet) {
    std::string text;
    for (const auto& [at, value] : Numbers(sheet))
        text += std::string(1, char('A' + at.first)) + std::to_string(at.second + 1) + "=" + std::to_string(value) + " ";
    return text;
}

// What a run leaves: every file of the program directory by name, and the
// sheet as Save As writes it at the end.
struct TLeft {
    std::map<QString, QByteArray> files;
    QByteArray sheet;
};

class TypedAheadE2E : public SheetSession, public ::testing::WithParamInterface<TTypedCase> {
protected:
    void PrepareHome() override {
        // B20 holds 20; E1..F3 a graph's labels and numbers; a label in A5.
        startRecords.clear();
        Integer(1, 19, 20);
        const char* labels[] = {"'a", "'b", "'c"};
        const int numbers[] = {1, 3, 2};
        for (int r = 0; r < 3; ++r) {
            Label(4, r, labels[r]);
            Integer(5, r, numbers[r]);
        }
        Label(0, 4, "'c");
        SheetSession::PrepareHome();
        // A file to open, and one that a Save As would replace.
        for (const char* name : {"OTHER.WKS", "EXIST.WKS"})
            ASSERT_TRUE(QFile::copy(StartFile(), home + QLatin1Char('/') + QLatin1String(name)));
    }

    TLeft Run(const TTypedCase& c, bool burst) {
        SCOPED_TRACE(burst ? "typed while stopped" : "typed a key at a time");
        TLeft left;
        // One folder for both runs: what a file records of its path is the same.
        StartProgram(QStringLiteral("krvtyped"));
        if (HasFatalFailure() || IsSkipped())
            return left;
        // The sheet is saved at the end by keys typed the same way.
        const std::vector<TStroke> strokes = Strokes(c.keys + (c.leavesSheet ? "/fazzfinal<Return>" : ""));
        const pid_t pid = pid_t(korvel.processId());
        if (burst)
            kill(pid, SIGSTOP);
        for (const TStroke& s : strokes) {
            if (s.modifier)
                PressWith(s.modifier, s.sym);
            else
                Press(s.sym);
            if (!burst) {
                EXPECT_TRUE(Settle()) << "the program stopped answering";
            }
        }
        if (burst)
            kill(pid, SIGCONT);
        EXPECT_TRUE(Settle());
        for (const std::string& name : c.writes)
            EXPECT_TRUE(Complete(WrittenFile(home + QLatin1Char('/') + QString::fromStdString(name))))
                << name << " not written";
        if (c.leavesSheet) {
            left.sheet = WithoutCreationTime(WrittenFile(home + QStringLiteral("/ZZFINAL.WKS")));
            EXPECT_TRUE(Complete(left.sheet)) << "the sheet was not saved; the keys are at " << FocusedWindowName()
                                              << "; in the folder: "
                                              << QDir(home).entryList(QDir::Files).join(' ').toStdString();
        }
        const QDir dir(home);
        for (const QString& name : dir.entryList(QDir::Files))
            if (name != QStringLiteral("ZZFINAL.WKS")) {
                QFile f(dir.filePath(name));
                if (f.open(QIODevice::ReadOnly))
                    left.files[name] = name.endsWith(QStringLiteral(".WKS")) ? WithoutCreationTime(f.readAll()) : f.readAll();
            }
        // The next run starts a program and a display of its own.
        TearDown();
        display = nullptr;
        home.clear();
        return left;
    }
};

TEST_P(TypedAheadE2E, ABurstTypedWhileBusyLeavesWhatTheKeysTypedOneByOneLeave) {
    const TTypedCase& c = GetParam();
    const TLeft step = Run(c, false);
    if (HasFatalFailure() || IsSkipped())
        return;
    const TLeft burst = Run(c, true);
    if (HasFatalFailure())
        return;
    QStringList stepNames, burstNames;
    for (const auto& [name, bytes] : step.files)
        stepNames << name;
    for (const auto& [name, bytes] : burst.files)
        burstNames << name;
    EXPECT_EQ(burstNames.join(' ').toStdString(), stepNames.join(' ').toStdString()) << c.keys;
    for (const auto& [name, bytes] : step.files)
        EXPECT_TRUE(burst.files.count(name) && burst.files.at(name) == bytes)
            << name.toStdString() << " differs " << FirstDifference(bytes, burst.files.count(name) ? burst.files.at(name) : QByteArray());
    EXPECT_TRUE(burst.sheet == step.sheet)
        << "the sheets differ after " << c.keys << " " << FirstDifference(step.sheet, burst.sheet)
        << "\n  key by key: " << NumbersText(step.sheet) << "\n  as a burst: " << NumbersText(burst.sheet);
}

// Every sequence ends in READY, where File > Save As is typed after it.
const TTypedCase Cases[] = {
    {"SlashSaveAs", "/fatypeahead<Return>", {"TYPEAHEAD.WKS"}},
    {"AltSaveAs", "<Alt+f>aaltname<Return>", {"ALTNAME.WKS"}},
    {"CellKeptWhenTheMenuWaits", "<F5>b20<Return>/fabusyname<Return>", {"BUSYNAME.WKS"}},
    {"TwoSavesInARow", "<Alt+f>aaltname<Return>/faslow<Return>", {"ALTNAME.WKS", "SLOW.WKS"}},
    {"GoToThenEntry", "<F5>c7<Return>123<Return>", {}},
    {"EditCell", "<F5>b20<Return><F2>5<Return>", {}},
    {"LabelsAlongAColumn", "'abc<Down>def<Down>\"ghi<Return>", {}},
    {"PointedFormula", "<F5>b22<Return>+<Up><Up>*2<Return>", {}},
    {"MenuLeftByEsc", "/f<Escape><Escape>42<Return>", {}},
    {"AltMenuLeftByEsc", "<Alt+r><Escape><Escape>43<Return>", {}},
    {"SaveUnderItsName", "9<Return>/fs", {}},
    {"NewSheet", "/fn8<Return>", {}},
    {"NewView", "/wn6<Return>", {}},
    {"InsertRow", "<F5>a2<Return>/sir<Return>", {}},
    {"DeleteColumn", "<F5>c1<Return>/sdc<Return>", {}},
    {"EraseCell", "<F5>b20<Return>/re<Return>", {}},
    {"FindNothing", "/ef<Escape>44<Return>", {}},
    {"PrintDialogLeft", "/fp<Escape>45<Return>", {}},
    {"DocumentInformation", "/fdnotes here<Escape>46<Return>", {}},
    {"GetInfo", "/fg<Escape>47<Return>", {}},
    {"ImportDialogLeft", "/fi<Escape>48<Return>", {}},
    {"MergeDialogLeft", "/fm<Escape>49<Return>", {}},
    {"HelpAndBack", "<F1><Escape>51<Return>", {}},
    {"GraphWindowAndBack", "<F12><Escape>52<Return>", {}},
    {"UndoAnEntry", "1<Return><Ctrl+z>53<Return>", {}},
    {"OpenAnother", "/foother.wks<Return>7<Return>", {}},
    {"ReplaceIsAskedAndAnswered", "5<Return>/faexist<Return><Alt+y>", {"EXIST.WKS"}},
    {"RangeNameCreated", "/rnprice<Alt+c><Alt+o>", {}},
    {"ColumnWidth", "/sc20<Alt+o>", {}},
    {"GraphTypeDialog", "/gt<Escape>54<Return>", {}},
    {"PrintPreviewAndBack", "/fp<Alt+v><Escape><Escape>55<Return>", {}},
    {"DocumentInformationKept", "/fdtitle one<Return>", {}},
    {"CloseAsksAndIsAnsweredNo", "1<Return>/fcn", {}, false},
};

// Sequences of the cases above one after another, picked by a seed: each
// begins where the one before left the program.
std::vector<TTypedCase> Chains() {
    std::vector<TTypedCase> chains;
    std::mt19937 pick(20261218);
    for (int seed = 1; seed <= 4; ++seed) {
        TTypedCase chain{"Chain" + std::to_string(seed), "", {}};
        for (int i = 0; i < 4; ++i) {
            const TTypedCase& c = Cases[pick() % (std::size(Cases) - 1)]; // not the last: it closes the sheet
            chain.keys += c.keys;
            chain.writes.insert(chain.writes.end(), c.writes.begin(), c.writes.end());
        }
        chains.push_back(chain);
    }
    return chains;
}

const auto CaseName = [](const ::testing::TestParamInfo<TTypedCase>& i) { return i.param.name; };
INSTANTIATE_TEST_SUITE_P(Sequences, TypedAheadE2E, ::testing::ValuesIn(Cases), CaseName);
INSTANTIATE_TEST_SUITE_P(Chained, TypedAheadE2E, ::testing::ValuesIn(Chains()), CaseName);

} // namespace
