#include "write/output_target.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "platform/file_name.h"
#include "write/writer_state.h"

void OpenOutput(const char* fileName) {
    WriterState& w = Writer;
    FileNameCopy name;
    TargetInfo target;
    bool usable = CopyFileName(fileName, &name) && FileInspectTarget(name.Text, &w.TargetName, &target) &&
                  target.Kind != TargetUnusable;
    if (!usable || !FileCreateBeside(w.TargetName.Text, target, &w.TempName, &w.OutputFile)) {
        Fail(StatusOpenFailed);
        return;
    }
    w.OutputOpen = 1;
    w.FileEnd = 0;
    w.WriteBackFrom = 0;
    w.OutputFill = 0;
}

void CommitOutput() {
    WriterState& w = Writer;
    if (!FileSync(w.OutputFile)) Fail(StatusShortTransfer);
    if (!FileClose(w.OutputFile)) Fail(StatusShortTransfer);
    w.OutputOpen = 0;
    if (StatusCode == StatusOk && !FileReplace(w.TempName.Text, w.TargetName.Text)) Fail(StatusShortTransfer);
    if (StatusCode != StatusOk && !FileDelete(w.TempName.Text)) {
        Overrule(Outranks::NewFileLeftBehind, StatusShortTransfer);
    }
}

void DiscardOutput() {
    WriterState& w = Writer;
    if (!FileClose(w.OutputFile)) Fail(StatusShortTransfer);
    w.OutputOpen = 0;
    if (!FileDelete(w.TempName.Text)) Overrule(Outranks::NewFileLeftBehind, StatusShortTransfer);
}
