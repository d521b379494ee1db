extern "C" int vantrel_app_placeholder() { return 0; }
