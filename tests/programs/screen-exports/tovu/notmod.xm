This is a text file, not a tracker module.
