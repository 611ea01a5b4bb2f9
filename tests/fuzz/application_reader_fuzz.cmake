# Application files sent to the receiver (app/application_reader.h).
quorvelin_fuzz_target(application_reader application_reader_fuzz.cpp quorvelin_app)
