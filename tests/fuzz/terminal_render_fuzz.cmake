# The terminal renderer (host/terminal/renderer.h): screen content never becomes control codes.
quorvelin_fuzz_target(terminal_render terminal_render_fuzz.cpp quorvelin_terminal quorvelin_pc)
