// Loaded into a Qt program on Wayland (LD_PRELOAD): makes Qt's Wayland
// teardown hang for good, as it now and then does by itself when one of
// its event threads is told to stop at the wrong moment. From the moment
// the application object starts to go, a Wayland event thread that comes
// back from waiting (a poll, a condition) never goes on, so a program that
// still tears its Wayland display down never exits; one that ends before
// the teardown exits as ever.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<bool> tearingDown{false};

void StopHereOnceTearingDown()
{
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (tearingDown.load() && std::strncmp(name, "WaylandEventThr", 15) == 0)
        for (;;)
            pause();
}

}  // namespace

extern "C" {

int poll(struct pollfd* fds, nfds_t count, int timeout)
{
    static const auto real = reinterpret_cast<int (*)(struct pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
    const int result = real(fds, count, timeout);
    StopHereOnceTearingDown();
    return result;
}

int pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex)
{
    static const auto real = reinterpret_cast<int (*)(pthread_cond_t*, pthread_mutex_t*)>(
        dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    const int result = real(cond, mutex);
    StopHereOnceTearingDown();
    return result;
}

// QApplication's destructor by its linker name, as the program's own
// application class calls it: the teardown starts.
void _ZN12QApplicationD2Ev(void* application)
{
    static const auto real = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_NEXT, "_ZN12QApplicationD2Ev"));
    tearingDown.store(true);
    real(application);
}

}  // extern "C"
