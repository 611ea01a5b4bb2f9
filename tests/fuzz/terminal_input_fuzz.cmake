# The terminal input parser (host/terminal) and the virtual mouse behind it.
quorvelin_fuzz_target(terminal_input terminal_input_fuzz.cpp quorvelin_terminal quorvelin_pc)
