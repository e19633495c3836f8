/*
 * Keeps the decoder state consistent between images and owns the release of its memory. A reset
 * prepares the state, the attach and output setters record the caller's buffers without taking
 * ownership, and a release at the end frees what decoding acquired. The tablesFixed flag decides
 * in both the reset and the release whether the Huffman tables are kept or dropped.
 */
#include "jpeg/JpegDecoderState.h"

#include <cstring>

#include "imaging/AlignedMemory.h"
#include "imaging/ProcessorVendor.h"

namespace Quillmark::Jpeg {

namespace {

// Nulling the pointer keeps a second release from seeing a block that is already freed.
template <class T>
void Release(T*& block)
{
    Imaging::AlignedFree(block);
    block = nullptr;
}

// Forgets the decode table without freeing it, so the caller must have released it first. A null
// decodeTable goes together with needsAllocation set to 1.
void ClearHuffmanTable(JpegHuffmanTable& table)
{
    table.decodeTable = nullptr;
    std::memset(table.counts, 0, sizeof(table.counts));
    std::memset(table.values, 0, sizeof(table.values));
    table.needsAllocation = 1;
    table.valid = 0;
    table.identifier = 0;
    table.tableClass = 0;
}

// Frees the decode table but leaves counts and values in place; the next reset clears those.
void ReleaseHuffmanTable(JpegHuffmanTable& table)
{
    Release(table.decodeTable);
    table.needsAllocation = 1;
    table.valid = 0;
}

} // namespace

const char* JpegErrorName(JpegError code)
{
    static const char* const kNames[] = {
        "no error",           "not supported",     "internal error",      "buffer too small",
        "out of memory",      "bad segment length", "bad huffman table",  "bad quant segment",
        "bad scan segment",   "bad frame segment", "bad component id",    "bad sampling factors",
        "wrong restart marker",
    };
    // Codes are zero or negative, so the negated code is the index: -6 reads entry 6, "bad huffman
    // table". kJpegNullState, -13, lies past the last entry and gets "unknown code".
    if (code > 0 || code < kJpegWrongRestartMarker) {
        return "unknown code";
    }
    return kNames[-code];
}

JpegError ResetJpegDecoderState(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    // Everything but the code-line flag and fixed tables goes back to zero; the buffers were
    // released by the previous call.
    const std::int32_t codeLineChosen = state->codeLineChosen;
    const std::int32_t tablesFixed = state->tablesFixed;
    JpegHuffmanTable dcTables[4];
    JpegHuffmanTable acTables[4];
    // The copies carry the decodeTable pointers across the memset. Without them, fixed tables
    // would be lost and their memory leaked.
    std::memcpy(dcTables, state->dcTables, sizeof(dcTables));
    std::memcpy(acTables, state->acTables, sizeof(acTables));
    std::memset(state, 0, sizeof(*state));
    state->codeLineChosen = codeLineChosen;
    state->tablesFixed = tablesFixed;
    state->precision = 8;
    state->blocksPerMcu = 1;

    for (JpegQuantTable& table : state->quantTables) {
        // Both pointers aim into this table's own storage, so they are worked out again at each
        // reset. With 64 spare bytes the areas fit at any alignment: if raw starts 31 bytes in, it
        // ends at 159, and values, already aligned there, ends at 287 of 320.
        table.raw = static_cast<std::uint16_t*>(Imaging::AlignPointer(table.storage, 32));
        table.values = static_cast<std::uint16_t*>(Imaging::AlignPointer(table.raw + 64, 32));
        table.valid = 0;
        table.identifier = 0;
        // A scan that names a table no segment defined reads zeros, never old contents.
        std::memset(table.raw, 0, 128);
        std::memset(table.values, 0, 128);
    }
    if (tablesFixed != 0) {
        std::memcpy(state->dcTables, dcTables, sizeof(dcTables));
        std::memcpy(state->acTables, acTables, sizeof(acTables));
    } else {
        for (int i = 0; i < 4; ++i) {
            ClearHuffmanTable(state->dcTables[i]);
            ClearHuffmanTable(state->acTables[i]);
        }
    }
    return kJpegOk;
}

JpegError AttachJpegBitstream(const std::uint8_t* data, std::int32_t size, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    state->data = data;
    state->dataSize = size;
    state->position = 0;
    return kJpegOk;
}

JpegError SetJpegOutput(std::uint8_t* buffer, std::int32_t step, std::int32_t width, std::int32_t height,
                        std::int32_t outputColour, JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    state->output = buffer;
    state->outputStep = step;
    state->outputWidth = width;
    state->outputHeight = height;
    state->outputColour = outputColour;
    return kJpegOk;
}

JpegError FreeJpegDecoderBuffers(JpegDecoderState* state)
{
    if (state == nullptr) {
        return kJpegNullState;
    }
    Release(state->coefficients);
    Release(state->comment);
    Release(state->mcuRow);
    for (JpegComponent*& component : state->components) {
        ReleaseJpegComponent(component);
    }
    // The quantisation tables lie inside the state, so there is nothing to free and dropping the
    // valid flag is enough.
    for (JpegQuantTable& table : state->quantTables) {
        table.valid = 0;
    }
    if (state->tablesFixed == 0) {
        for (int i = 0; i < 4; ++i) {
            ReleaseHuffmanTable(state->dcTables[i]);
            ReleaseHuffmanTable(state->acTables[i]);
        }
    }
    Release(state->bitReader);
    return kJpegOk;
}

void ReleaseJpegComponent(JpegComponent*& component)
{
    if (component == nullptr) {
        return;
    }
    // The buffers go before the record, because their pointers are stored in it.
    Release(component->plane);
    Release(component->bordered);
    Release(component->line);
    Release(component);
}

void FreeFixedHuffmanTables(JpegDecoderState* state)
{
    // Without fixed tables there is nothing to do here: FreeJpegDecoderBuffers releases unfixed
    // ones after each image.
    if (state == nullptr || state->tablesFixed == 0) {
        return;
    }
    ClearHuffmanTables(state);
    state->tablesFixed = 0;
}

void ClearHuffmanTables(JpegDecoderState* state)
{
    // Leaves tablesFixed alone, so a caller that clears fixed tables must reset the flag itself,
    // as FreeFixedHuffmanTables does.
    for (int i = 0; i < 4; ++i) {
        for (JpegHuffmanTable* table : {&state->dcTables[i], &state->acTables[i]}) {
            Imaging::AlignedFree(table->decodeTable);
            ClearHuffmanTable(*table);
        }
    }
}

void ChooseCodeLine(std::int32_t vendorCode, JpegDecoderState* state)
{
    // The flag belongs to the state while the choice is process-wide, so each new state makes the
    // selection once more. The state must not be null.
    if (state->codeLineChosen != 0) {
        return;
    }
    // The status says only how sure the choice is; any choice decodes the same.
    Imaging::SelectCodeLineForVendor(vendorCode);
    state->codeLineChosen = 1;
}

} // namespace Quillmark::Jpeg
