// Yardstick for the window figures: a window with SDL's software renderer
// (as the game opens it), one cleared picture once the window is shown, then
// an event loop paced at 30 frames per second that draws nothing, until
// closed or sent SIGTERM. Prints the monotonic time of the first picture.
//   usage: sdl_window [WIDTH HEIGHT]   (default 360 880)

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Monotonic(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    int w = argc > 2 ? atoi(argv[1]) : 360, h = argc > 2 ? atoi(argv[2]) : 880;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Yardstick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
    if (!renderer) return 1;
    // A picture presented before the X server maps the window is lost: wait for it to be shown.
    SDL_Event e;
    Uint32 end = SDL_GetTicks() + 200;
    int shown = 0, quit = 0;
    while (!shown && SDL_GetTicks() < end)
        if (SDL_WaitEventTimeout(&e, 10) && e.type == SDL_WINDOWEVENT &&
            (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED))
            shown = 1;
    SDL_SetRenderDrawColor(renderer, 40, 120, 60, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    printf("first picture shown (monotonic %.4f s)\n", Monotonic());
    fflush(stdout);
    while (!quit) {
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = 1;
        SDL_Delay(33);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
