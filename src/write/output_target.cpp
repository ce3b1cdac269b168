#include "write/output_target.h"

#include "core/module_state.h"
#include "platform/file.h"
#include "core/host_file_name.h"
#include "write/writer_state.h"

void OpenOutput(const char* fileName) {
    WriterState& w = Writer;
    FileNameCopy name;
    if (!CopyFileName(fileName, &name) || !FileInspectTarget(name.Text, &w.Place)) {
        Fail(StatusOpenFailed);
        return;
    }
    if (w.Place.Kind == TargetUnusable || !FileCreateBeside(&w.Place, &w.OutputFile)) {
        FileReleasePlace(&w.Place);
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
    // The target's metadata is taken as it is now, just before the rename.
    if (StatusCode == StatusOk && !FileReadyNew(&w.Place, w.OutputFile)) Fail(StatusShortTransfer);
    if (!FileClose(w.OutputFile)) Fail(StatusShortTransfer);
    w.OutputOpen = 0;
    if (StatusCode == StatusOk && !FileReplace(w.Place)) Fail(StatusShortTransfer);
    if (StatusCode != StatusOk && !FileDeleteNew(w.Place)) {
        Overrule(Outranks::NewFileLeftBehind, StatusShortTransfer);
    }
    FileReleasePlace(&w.Place);
}

void DiscardOutput() {
    WriterState& w = Writer;
    if (!FileClose(w.OutputFile)) Fail(StatusShortTransfer);
    w.OutputOpen = 0;
    if (!FileDeleteNew(w.Place)) Overrule(Outranks::NewFileLeftBehind, StatusShortTransfer);
    FileReleasePlace(&w.Place);
}
