tovu_area_tests(p2p DEPS tovu::p2p)
