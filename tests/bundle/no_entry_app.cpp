// A library that loads but exports no application entry.
extern "C" int kelvo_not_the_entry() { return 0; }
