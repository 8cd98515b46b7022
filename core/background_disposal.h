#pragma once
// Freeing large data off the interface thread.
//
// A project of a hundred thousand samples is millions of small blocks, and giving them
// back to the allocator takes a fifth of a second or more. When the window replaces or
// drops such data, it hands its last references to the disposer instead: one worker
// thread drops them in the order they came, and the window goes on at once.
//
// Only plain data may ride along: samples, datasets and other records made of QStrings,
// containers and shared pointers, whose reference counts are thread-safe. An object tied
// to a thread (a QObject, a pixmap) must be deleted by its own thread, and is refused at
// compile time where its type shows it.
//
// A reference that is not the last is simply dropped there: the object then dies with
// its last holder, wherever that is, as shared pointers always do.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

namespace varonite {

class BackgroundDisposer {
public:
    BackgroundDisposer();
    // Drops everything still queued (on the worker), then joins it.
    ~BackgroundDisposer();
    BackgroundDisposer(const BackgroundDisposer&) = delete;
    BackgroundDisposer& operator=(const BackgroundDisposer&) = delete;

    // Takes the reference; the worker drops it. The worker starts on first use; when it
    // cannot start, or after shutdown(), the reference is dropped here and now.
    void dispose(std::shared_ptr<const void> reference);
    // Takes ownership of a value (a list of datasets, say) and destroys it on the worker.
    template <typename T>
    void dispose_value(T&& value)
    {
        using Value = std::remove_cvref_t<T>;
        static_assert(!std::is_base_of_v<QObject, Value>, "a QObject is deleted by its own thread");
        dispose(std::make_shared<Value>(std::forward<T>(value)));
    }

    // Returns once everything handed over before the call has been dropped.
    void drain();
    // Drops what is queued, then stops the worker. Idempotent.
    void shutdown();
    // References handed over and not yet dropped.
    std::size_t pending() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// The program's disposer: started on first use, shut down (its queue dropped and its
// worker joined) when the application object is destroyed, or at exit without one.
BackgroundDisposer& background_disposer();

namespace detail {
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Element = std::remove_cv_t<T>;
};
}  // namespace detail

// Hands a shared pointer (its reference) or any other value (the value itself) to the
// program's disposer.
template <typename T>
void dispose_in_background(T&& value)
{
    using Value = std::remove_cvref_t<T>;
    if constexpr (detail::IsSharedPtr<Value>::value) {
        static_assert(!std::is_base_of_v<QObject, typename detail::IsSharedPtr<Value>::Element>,
                      "a QObject is deleted by its own thread");
        background_disposer().dispose(std::forward<T>(value));
    } else {
        background_disposer().dispose_value(std::forward<T>(value));
    }
}

// Waits until the program's disposer has dropped everything handed over so far.
void drain_background_disposal();

}  // namespace varonite
