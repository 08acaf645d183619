/* Start-up measurement aid, preloaded into the real game by bench/startup.sh: on the first
 * SDL_RenderPresent it writes the wall-clock time in nanoseconds to the file named by
 * VORRAKAI_PROBE_OUT, then passes the call on. The game itself knows nothing of it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef void (*present_fn)(void*);

void SDL_RenderPresent(void* renderer) {
    static present_fn real = NULL;
    static int reported = 0;
    if (real == NULL) real = (present_fn)dlsym(RTLD_NEXT, "SDL_RenderPresent");
    real(renderer);
    if (!reported) {
        reported = 1;
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const char* path = getenv("VORRAKAI_PROBE_OUT");
        FILE* out = path ? fopen(path, "w") : NULL;
        if (out) {
            fprintf(out, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
            fclose(out);
        }
    }
}
