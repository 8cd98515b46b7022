#include "core/sample_list.h"

#include "platform/thread_parts.h"

#include <algorithm>
#include <mutex>

namespace varonite {

namespace {

// The lists shared so far; a list no page holds any more expires here by itself.
struct SharedLists {
    std::mutex mutex;
    std::vector<std::weak_ptr<const std::vector<SamplePtr>>> lists;
};

SharedLists& shared_lists()
{
    static SharedLists lists;
    return lists;
}

const std::vector<SamplePtr>& no_samples()
{
    static const std::vector<SamplePtr> none;
    return none;
}

}  // namespace

SampleList::SampleList(std::vector<SamplePtr> samples)
{
    if (samples.empty()) return;
    // Held for as long as the page shows it: no room beyond the samples.
    samples.shrink_to_fit();
    _samples = std::make_shared<const std::vector<SamplePtr>>(std::move(samples));
}

const std::vector<SamplePtr>& SampleList::vector() const { return _samples ? *_samples : no_samples(); }

SampleList SampleList::shared(std::vector<SamplePtr> samples)
{
    if (samples.empty()) return {};
    SampleList found;
    {
        SharedLists& registry = shared_lists();
        const std::lock_guard lock(registry.mutex);
        std::erase_if(registry.lists, [](const auto& list) { return list.expired(); });
        for (const auto& weak : registry.lists) {
            std::shared_ptr<const std::vector<SamplePtr>> list = weak.lock();
            if (list && *list == samples) {
                found._samples = std::move(list);
                break;
            }
        }
        if (!found._samples) {
            SampleList made(std::move(samples));
            registry.lists.push_back(made._samples);
            return made;
        }
    }
    // The caller's copy goes: a million handles let go side by side, each sample's count
    // on one thread, rather than one after another on the caller's.
    constexpr std::size_t kHandlesLetGoTogether = 65536;
    run_in_stretches(samples.size(), stretches_for(samples.size(), kHandlesLetGoTogether),
                     [&](std::size_t, std::size_t begin, std::size_t end) {
                         for (std::size_t i = begin; i < end; ++i) samples[i].reset();
                     });
    return found;
}

}  // namespace varonite
