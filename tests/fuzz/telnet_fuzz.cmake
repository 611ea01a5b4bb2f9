# The door's telnet layer (host/door/telnet.h): the bytes a caller sends over the network.
quorvelin_fuzz_target(telnet telnet_fuzz.cpp quorvelin_door)
