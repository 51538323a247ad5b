#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace ombrix {

struct Player;
class IPTV_App;
class StreamReport;

/// The one thread that may touch the toolkit. Other threads leave it tasks, which it runs in order,
/// also while a menu or a modal box is open. It starts with its first task: a toolkit at work takes
/// 15 MB, which a player without a tray or a dialog can save.
class GuiThread {
public:
    using Task = std::function<void(IPTV_App&)>;

    /// Changes the environment, so no other thread may exist yet.
    GuiThread();

    /// From now on tasks are taken, if there is a display.
    void prepare(Player& player, StreamReport& report);

    /// Never waits. A task that comes before the toolkit is up is kept until then.
    void post(Task task);

    /// For a task that means nothing unless there was one before it.
    void postIfStarted(Task task);

    /// False when no task will be run, not even those already posted.
    bool isAlive() const;

    /// Halts the thread for good, wherever it is: the toolkit has no way out of all its nested
    /// loops. Its windows go with the process. The wait is bounded, so the thread may stay alive.
    void halt();

private:
    enum class State { Stopped, Dormant, Starting, Running };

    void guiThread(Player& player, StreamReport& report);
    void beginTasks(IPTV_App& app);
    void hand(Task task);
    void markStopped();

    mutable std::mutex mutex;
    std::condition_variable stopped;
    State state = State::Stopped;
    std::function<void()> body;
    IPTV_App* guiApp = nullptr;
    std::vector<Task> earlyTasks;
};

}  // namespace ombrix
