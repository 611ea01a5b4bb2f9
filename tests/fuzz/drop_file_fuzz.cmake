# The door's drop-file reader (host/door/drop_file.h): a file the board writes from its user data.
quorvelin_fuzz_target(drop_file drop_file_fuzz.cpp quorvelin_door)
