# The sound kit's module loader and player (env/module_player.h).
quorvelin_fuzz_target(module_player module_player_fuzz.cpp quorvelin_env quorvelin_pc)
