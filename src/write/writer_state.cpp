#include "write/writer_state.h"

#include "core/module_state.h"
#include "platform/memory.h"

WriterState Writer;
uint8_t HeaderTemplate[HeaderSize] = {'I', 'I', 42, 0, 0, 0, 0, 0};

void EmptyStripList() { Writer.StripListTail = &Writer.StripList; }

void RecordStrip(uint32_t fileOffset, uint32_t byteCount) {
    StripCell* tail = Writer.StripListTail;
    tail->FileOffset = fileOffset;
    tail->ByteCount = byteCount;
    StripCell* cell = static_cast<StripCell*>(MemAlloc(sizeof(StripCell)));
    if (cell == nullptr) {
        Fail(StatusNoMemory);
        return;
    }
    cell->Next = nullptr;
    tail->Next = cell;
    Writer.StripListTail = cell;
    Writer.Description.StripCount++;
}

void ReleaseStripList() {
    StripCell* cell = Writer.StripList.Next;
    while (cell != nullptr) {
        StripCell* next = cell->Next;
        MemFree(cell);
        cell = next;
    }
    Writer.StripList.Next = nullptr;
    EmptyStripList();
}
