// Yardstick for the headless start: SDL's offscreen driver, a software
// renderer on a surface of the game's headless size, one cleared picture.
// Then it answers {"ok":true} to every line on stdin and exits on "quit" or
// at the end of input, so it is driven exactly like the game's automation.
//   usage: sdl_offscreen [WIDTH HEIGHT]   (default 1080 2640)

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    int w = argc > 2 ? atoi(argv[1]) : 1080, h = argc > 2 ? atoi(argv[2]) : 2640;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : NULL;
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 40, 120, 60, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    char line[4096];
    while (fgets(line, sizeof line, stdin)) {
        fputs("{\"ok\":true}\n", stdout);
        fflush(stdout);
        if (strstr(line, "quit")) break;
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    SDL_Quit();
    return 0;
}
