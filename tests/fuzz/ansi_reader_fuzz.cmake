# The cruncher's ANSI/BIN readers (tools/cruncher), checked by a crunch and decode round trip.
quorvelin_fuzz_target(ansi_reader ansi_reader_fuzz.cpp quorvelin_art quorvelin_screen quorvelin_pc)
