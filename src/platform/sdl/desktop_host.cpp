// The desktop host comes here.
