package com.vorlane.rubout;

import org.libsdl.app.SDLActivity;

/** The game's activity: SDL's, loading SDL2 and our native library, whose SDL_main is the game. */
public class RuboutActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }
}
