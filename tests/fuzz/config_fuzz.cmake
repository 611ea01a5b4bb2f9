# The settings from config file, environment and flags (app/settings.h).
quorvelin_fuzz_target(config config_fuzz.cpp quorvelin_app test_support)
