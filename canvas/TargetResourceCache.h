#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include <d2d1.h>

#include "framework/ComPtr.h"

namespace Quillmark {

// Resources that belong to the render target they were made on (brushes, device bitmaps),
// kept for each of the few targets something is drawn on: a canvas's annotation layer, its
// snapshot surface, its recording surface, an export. A draw asks for the entry of its target
// and makes what the entry lacks, so drawing on one target never disturbs what was made for
// another.
//
// Each entry holds a reference to its target: a target that went away cannot hand its address
// to a new one while resources of the old are kept under it. The holder of the cache empties
// it (Clear) when it learns that its targets were replaced; beyond that, the least recently
// used entry makes room for a new target.
//
// Threads: not shared; its owner guards it.
template <class Resources>
class TargetResourceCache {
public:
    static constexpr size_t kCapacity = 4;

    // The entry of the target, made empty when the target has none.
    Resources& For(ID2D1RenderTarget* target)
    {
        const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                        [&](const Entry& entry) { return entry.target.Get() == target; });
        if (found != m_entries.end()) {
            std::rotate(found, found + 1, m_entries.end());
        } else {
            if (m_entries.size() == kCapacity) {
                m_entries.erase(m_entries.begin());
            }
            m_entries.push_back(Entry{ComPtr<ID2D1RenderTarget>(target), Resources{}});
        }
        return m_entries.back().resources;
    }

    template <class Visit>
    void ForEach(Visit visit)
    {
        for (Entry& entry : m_entries) {
            visit(entry.resources);
        }
    }

    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        ComPtr<ID2D1RenderTarget> target;
        Resources resources;
    };

    // The most recently used last.
    std::vector<Entry> m_entries;
};

} // namespace Quillmark
